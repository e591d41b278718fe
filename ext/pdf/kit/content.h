// A content stream as it is built: its operators, the resources it names, and the state that the kit tracks
// to place text and to invert the transformation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This transformation followed by `then`, as the cm operator concatenates.
    PdfMatrix then(const PdfMatrix& next) const {
        return {a * next.a + b * next.c, a * next.b + b * next.d,          c * next.a + d * next.c,
                c * next.b + d * next.d, e * next.a + f * next.c + next.e, e * next.b + f * next.d + next.f};
    }
    std::optional<PdfMatrix> inverse() const;
};

struct PdfRect {
    float llx, lly, urx, ury;
};

enum class PdfPaint : std::uint8_t {
    closepath,
    stroke,
    closepath_stroke,
    fill,
    fill_stroke,
    closepath_fill_stroke,
    clip,
    endpath,
};

struct PdfColour {
    enum class Space : std::uint8_t { gray, rgb, cmyk, spot, pattern };
    Space space = Space::gray;
    float c[4] = {0, 0, 0, 0};
    int handle = -1;  // of the spot colour or pattern
};

struct PdfTextState {
    int font = -1;
    float size = 0;
    std::optional<float> leading;  // the font size until one is set
    float char_spacing = 0;
    float word_spacing = 0;
    float horiz_scaling = 100;
    float rise = 0;
    int rendering = 0;
};

struct PdfGraphicsState {
    PdfMatrix ctm;
    PdfTextState text;
    PdfColour fill;
    PdfColour stroke;
};

class PdfContent {
public:
    PdfContent() : states_(1) {}

    PdfGraphicsState& state() { return states_.back(); }
    const PdfGraphicsState& state() const { return states_.back(); }
    size_t depth() const { return states_.size() - 1; }
    void push() { states_.push_back(states_.back()); }
    void pop() { states_.pop_back(); }

    // One operator with its operands, each a number.
    void op(std::initializer_list<float> operands, std::string_view name);
    void raw(std::string_view text) { ops_ += text; }
    std::string& ops() { return ops_; }

    // Text objects open on the first text operator and close before any operator that PDF forbids in them.
    void begin_text();
    void end_text();
    bool in_text() const { return in_text_; }

    std::set<int> fonts, xobjects, patterns, spots;
    std::set<std::string> pattern_spaces;  // uncoloured patterns' colour spaces, by resource name

    // Where the next text goes, in the text space of the page, and where the line began.
    float text_x = 0, text_y = 0, line_x = 0, line_y = 0;
    bool position_written = false;  // the open text object already stands at text_x, text_y

    bool in_path = false;
    bool has_current_point = false;

private:
    std::vector<PdfGraphicsState> states_;
    std::string ops_;
    bool in_text_ = false;
};

}  // namespace kiv
