// The kit: a PDF 1.3 writer of our own, which the pdf module's script functions adapt.
//
// A document moves through scopes: object (made, no output), document (output open), page, template and
// pattern (the three content scopes, one open at a time), and closed. A path is open inside a content scope
// from its first construction operator to painting, clipping or endpath. Each operation checks its scope and
// its arguments before it changes anything.
//
// The kit never calls out while it works: what it has to say waits in `take_reports` until the operation has
// returned. A fatal report (wrong scope, a handle that names nothing live, an illegal value, a failed write)
// leaves the document dead, after which every operation is refused; a warning leaves it usable. Bytes go to
// the sink at the end of each operation that made some, so a sink may hold them until then.
//
// Handles are 0-based and never reused; -1 means failure. Numbers are 32-bit floats, as scripts have always
// seen them, and no number that is not finite is ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ext/pdf/kit/content.h"
#include "ext/pdf/kit/font_metrics.h"
#include "ext/pdf/kit/syntax.h"
#include "ext/pdf/kit/writer.h"

namespace kiv {

inline constexpr int pdf_kit_major_version = 4;
inline constexpr int pdf_kit_minor_version = 0;

struct PdfReport {
    bool fatal;
    std::string message;
};

struct PdfCcittLayout;
struct PdfRawLayout;

// What an image reader hands the kit: the stream's bytes as they are to be written, and how to read them.
struct PdfImage {
    enum class Filter : std::uint8_t { none, flate, dct, ccitt };

    std::int64_t width = 0;
    std::int64_t height = 0;
    int components = 1;  // 1, 3 or 4; 1 with a palette
    int bits = 8;        // 1, 2, 4 or 8
    Filter filter = Filter::none;
    std::string data;
    std::string palette;         // RGB triples: an Indexed image over DeviceRGB
    bool inverted_cmyk = false;  // Adobe's CMYK JPEG, which needs /Decode [1 0 1 0 1 0 1 0]
    struct Ccitt {
        int k = 0;
        bool black_is_1 = false;
        bool encoded_byte_align = false;
    };
    std::optional<Ccitt> ccitt;
    std::optional<int> colour_key;  // the transparent palette index
    bool is_mask = false;           // a 1-bit stencil, for another image's /Mask
    int mask = -1;                  // the handle of the mask image
    float resx = 0;                 // dots per inch, or 0
    float resy = 0;
};

class PdfDocument {
public:
    PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;
    ~PdfDocument();  // frees what it holds, and writes and reports nothing

    std::vector<PdfReport> take_reports() { return std::exchange(reports_, {}); }
    bool dead() const { return scope_ == Scope::dead; }

    // Output. `open_output` takes a sink that is open for writing, else answers -1; an empty sink keeps the
    // document in memory, where `buffer` finds every byte made so far.
    int open_output(std::unique_ptr<PdfSink> sink);
    std::optional<std::string_view> buffer();
    void close();

    void begin_page(float width, float height);
    void end_page();
    void set_info(std::string_view key, std::string_view value);

    // The parameter system. An unknown name warns; an illegal value for a known one is fatal.
    void set_parameter(std::string_view key, std::string_view value);
    std::optional<std::string> get_parameter(std::string_view key, float modifier);
    void set_value(std::string_view key, float value);
    float get_value(std::string_view key, float modifier);

    // Fonts and text.
    int find_font(std::string_view name, std::string_view encoding, int embed);
    void set_font(std::int64_t font, float size);
    void show(std::string_view text);
    void show_xy(std::string_view text, float x, float y);
    void continue_text(std::string_view text);
    void set_text_pos(float x, float y);
    int show_boxed(std::string_view text, float left, float top, float width, float height,
                   std::string_view mode, std::string_view feature);
    float string_width(std::string_view text, std::int64_t font, float size);

    // The graphics state.
    void save();
    void restore();
    void translate(float x, float y);
    void scale(float sx, float sy);
    void rotate(float degrees);
    void skew(float alpha, float beta);
    void concat(const PdfMatrix& matrix);
    void set_matrix(const PdfMatrix& matrix);
    void init_graphics();
    void set_flat(float flatness);
    void set_line_join(std::int64_t join);
    void set_line_cap(std::int64_t cap);
    void set_miter_limit(float limit);
    void set_line_width(float width);
    void set_dash(float black, float white);
    void set_polydash(const std::vector<float>& dashes);

    // Paths.
    void move_to(float x, float y);
    void line_to(float x, float y);
    void curve_to(float x1, float y1, float x2, float y2, float x3, float y3);
    void circle(float x, float y, float radius);
    void arc(float x, float y, float radius, float alpha, float beta, bool clockwise);
    void rect(float x, float y, float width, float height);
    void paint(PdfPaint paint);

    // Colours, patterns and templates.
    void set_color(std::string_view type, std::string_view space, float c1, float c2, float c3, float c4);
    int make_spot_color(std::string_view name);
    int begin_pattern(float width, float height, float xstep, float ystep, std::int64_t paint_type);
    void end_pattern();
    int begin_template(float width, float height);
    void end_template();

    // Images. `add_image` writes the image at once; a failure warns (when "imagewarning" is on) and gives -1.
    int add_image(PdfImage image);
    void image_failed(std::string_view reason);
    void close_image(std::int64_t image);
    void place_image(std::int64_t image, float x, float y, float scale);
    void add_thumbnail(std::int64_t image);

    // Images from the bytes of a file, or from data in memory (image_opening.cpp). The scope and the names
    // are checked before the bytes, so that a call in the wrong scope is fatal whether the file could be read
    // or not. `bytes` is none when it could not, for the reason in `failure`; `name` is for the warning.
    int open_image_file(std::string_view type, std::string_view name, const std::optional<std::string>& bytes,
                        std::string_view failure, std::string_view parameter, std::int64_t mask);
    int open_ccitt(std::string_view name, const std::optional<std::string>& bytes, std::string_view failure,
                   const PdfCcittLayout& layout);
    int open_image(std::string_view type, std::string_view source, std::string_view data,
                   const PdfRawLayout& layout, std::string_view parameters);

    // Bookmarks and annotations. Bookmarks count from 1, and 0 as a parent is the top level.
    int add_bookmark(std::string_view text, std::int64_t parent, bool open);
    void add_weblink(const PdfRect& rect, std::string_view url);
    void add_pdflink(const PdfRect& rect, std::string_view file, std::int64_t page, std::string_view dest);
    void add_locallink(const PdfRect& rect, std::int64_t page, std::string_view dest);
    void add_launchlink(const PdfRect& rect, std::string_view file);
    void add_note(const PdfRect& rect, std::string_view contents, std::string_view title,
                  std::string_view icon, bool open);
    // `contents` is empty when the file could not be read: then a warning, and no annotation.
    void attach_file(const PdfRect& rect, std::string_view filename, std::optional<std::string_view> contents,
                     std::string_view description, std::string_view author, std::string_view mimetype,
                     std::string_view icon);
    void set_border_style(std::string_view style, float width);
    void set_border_color(float red, float green, float blue);
    void set_border_dash(float black, float white);

    // Placing pages of existing documents is not supported: the openers warn and give -1.
    int open_pdi(std::string_view what);

private:
    enum class Scope : std::uint8_t { object, document, page, template_, pattern, closed, dead };

    struct Font {
        const PdfFontMetrics* metrics;
        PdfEncoding encoding;
        int object;
    };

    struct XObject {
        int object;
        bool is_template;
        bool live = true;
        bool open = false;  // a template being defined
        float width;
        float height;
        float resx = 0;
        float resy = 0;
        bool thumbnail_kind = false;  // Gray, RGB or Indexed
        bool is_mask = false;
    };

    struct Pattern {
        int object;
        bool coloured;
        float xstep, ystep;
        bool open = true;
    };

    struct Spot {
        int object;
    };

    struct Bookmark {
        std::string title;
        int parent;  // 0 for the top level
        bool open;
        int page_object;
        float page_height;
        std::vector<int> children;
    };

    struct Border {
        bool dashed = false;
        float width = 1;
        float red = 0, green = 0, blue = 0;
        float black = 3, white = 3;
    };

    struct Page {
        int object = 0;
        float width = 0, height = 0;
        std::vector<int> annotations;
        int thumbnail = 0;
    };

    // The frame of every operation: refused on a dead document, and a fatal error caught at the boundary.
    template <class Operation, class Result>
    Result guarded(Operation&& operation, Result failure);
    template <class Operation>
    void guarded(Operation&& operation);
    void die(std::string message);
    void warn(std::string message) { reports_.push_back({false, std::move(message)}); }

    void require(std::initializer_list<Scope> allowed, std::string_view operation) const;
    [[noreturn]] void wrong_scope(std::string_view operation) const;
    void require_image_scope(std::string_view operation) const;  // document or content, not in a path
    PdfContent& content(std::string_view operation);             // an open content scope, not inside a path
    PdfContent& path_content(std::string_view operation);
    std::string_view scope_name() const;

    int font_index(std::int64_t font) const;
    XObject& xobject(std::int64_t image);
    const PdfGraphicsState& state() const { return content_->state(); }
    float width_of(std::string_view text, const Font& font, float size, const PdfTextState& state) const;
    void show_at_current(std::string_view text);
    void place_boxed_line(std::string_view line, float left, float baseline, float width,
                          std::string_view mode, bool last_of_paragraph);
    void begin_content(Scope scope, float width, float height);
    struct FinishedContent {
        std::string resources;  // the /Resources entry
        std::string operators;
    };
    FinishedContent finish_content();
    std::string resources(const PdfContent& content) const;
    int page_object(std::int64_t page);
    void write_pending_objects();
    void write_outlines(int root);
    void write_annotation(std::string_view body);
    std::string border_entry() const;
    std::int64_t handle_of(float number) const;
    void write_colour(PdfContent& content, bool stroke, const PdfColour& colour);
    void add_annotation(const std::string& body);
    std::string rect_entry(const PdfRect& rect) const;
    void graphics_op(std::string_view operation, std::initializer_list<float> operands,
                     std::string_view name);
    void transform(std::string_view operation, const PdfMatrix& matrix);
    void arc_segments(PdfContent& page, double x, double y, double r, double alpha, double sweep,
                      bool starts_subpath);
    void text_value(std::string_view key, float value);

    Scope scope_ = Scope::object;
    PdfWriter writer_;
    std::optional<PdfContent> content_;
    Scope content_scope_ = Scope::object;  // the scope to return to after content_: document
    int content_xobject_ = -1;             // the template being defined
    int content_pattern_ = -1;
    float content_width_ = 0, content_height_ = 0;

    int catalog_object_ = 0;
    int pages_object_ = 0;
    int info_object_ = 0;
    std::vector<Page> pages_;
    std::vector<std::pair<int, int>> reserved_pages_;  // page number and its object, for links ahead
    std::optional<Page> page_;
    std::vector<Font> fonts_;
    std::vector<XObject> xobjects_;
    std::vector<Pattern> patterns_;
    std::vector<Spot> spots_;
    std::vector<Bookmark> bookmarks_;
    std::vector<std::pair<std::string, std::string>> info_;
    Border border_;

    bool image_warnings_ = true;
    std::string binding_;
    std::string transition_ = "none";
    float duration_ = 0;
    int compression_ = 6;
    std::vector<PdfReport> reports_;
};

}  // namespace kiv

namespace kiv {

template <class Operation, class Result>
Result PdfDocument::guarded(Operation&& operation, Result failure) {
    if (scope_ == Scope::dead) {
        reports_.push_back({true, "The document was deleted after an error"});
        return failure;
    }
    try {
        Result result = operation();
        writer_.flush();
        return result;
    } catch (const PdfFatalError& error) {
        die(error.message);
    } catch (const std::bad_alloc&) {
        die("Out of memory");
    }
    return failure;
}

template <class Operation>
void PdfDocument::guarded(Operation&& operation) {
    guarded(
        [&] {
            operation();
            return true;
        },
        false);
}

}  // namespace kiv
