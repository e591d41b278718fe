// Type 1 fonts on FreeType 2: loading with the AFM's kerning, re-encoding, extending and slanting, the
// metrics of characters and strings in character units (thousandths of the size), and string outlines.
//
// Byte codes are unsigned throughout. Widths, boxes and kerning are those of the font's own outlines at their
// design size, which the AFM's WX and B values describe too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/module/library_handle.h"
#include "engine/module/resources.h"
#include "ext/gd/arithmetic.h"
#include "ext/gd/freetype_library.h"
#include "ext/gd/image.h"
#include "ext/gd/outline_raster.h"

namespace kiv {

// 256 glyph names, the byte codes' new meaning.
using Type1Encoding = std::array<std::string, 256>;

// Either of the two forms of encoding file: "/Name [ /glyph ... ] def", or "Encoding=Name;" followed by a
// line for each code. Codes that the file does not name are ".notdef". None when neither form is found.
std::optional<Type1Encoding> kiv_t1_parse_encoding(std::string_view text);

// The error numbers that scripts see, in "libt1 returned error %d".
enum class Type1Error { bad_parameter = 11, memory = 13 };

struct CharBox {
    std::int64_t llx = 0, lly = 0, urx = 0, ury = 0;
};

// What a font knows of the glyph of a byte code.
struct Type1Glyph {
    FT_UInt index = 0;
    double advance = 0;     // character units
    DeviceOutline outline;  // character units
    std::optional<DeviceBox> box;
};

class Type1Font final : public ResourceObject {
public:
    static constexpr const char* resource_label = "Type 1 font";

    enum class LoadFailure { not_found, memory, not_type1 };

    // `metrics` names the AFM file to take kerning from, if there is one.
    static std::variant<std::shared_ptr<Type1Font>, LoadFailure> load(
        FT_Library library, const std::string& file, const std::optional<std::string>& metrics);

    const char* type_name() const override { return gd_ps_font_type_name; }

    // Both refuse once the font has been drawn at some size, until it is re-encoded.
    bool set_extend(double factor);
    bool set_slant(double slant);
    double extend() const { return extend_; }

    // Empties the sizes, as a re-encoding did.
    void reencode(std::shared_ptr<const Type1Encoding> encoding);
    void mark_sized() { sized_ = true; }

    // Character units, scaled by extend and truncated.
    std::int64_t width(unsigned char c);
    std::int64_t kerning(unsigned char left, unsigned char right);
    CharBox box(unsigned char c);

    // The first code whose glyph is "space", or -1.
    int space_code();

    // The glyph's outline, its origin at `pen` character units along the baseline, through `device` (which
    // takes character units after the font's own matrix of extend and slant).
    void add_outline(DeviceOutline& outline, unsigned char c, double pen, const Affine& device);

    // The unextended advance, in character units.
    double advance(unsigned char c);

private:
    Type1Font() = default;
    const Type1Glyph& glyph(unsigned char c);
    FT_UInt index_of(unsigned char c) const;
    Affine font_matrix() const { return {.xx = extend_, .xy = slant_}; }

    LibraryHandle<FT_FaceRec_, FT_Done_Face> face_;
    double units_ = 1;                               // character units per font unit
    std::shared_ptr<const Type1Encoding> encoding_;  // null: the font's own
    std::array<std::optional<Type1Glyph>, 256> glyphs_;
    std::optional<int> space_code_;
    double extend_ = 1;
    double slant_ = 0;
    bool sized_ = false;
};

class Type1EncodingResource final : public ResourceObject {
public:
    explicit Type1EncodingResource(std::shared_ptr<const Type1Encoding> encoding)
        : encoding_(std::move(encoding)) {}
    const char* type_name() const override { return gd_ps_encoding_type_name; }

private:
    std::shared_ptr<const Type1Encoding> encoding_;
};

}  // namespace kiv
