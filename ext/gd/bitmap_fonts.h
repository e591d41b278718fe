// Bitmap fonts: the five that libgd holds, and those that scripts load from font files.
#pragma once

#include <gd.h>

#include <array>
#include <optional>
#include <string_view>

#include "engine/module/resources.h"
#include "engine/value/string.h"
#include "ext/gd/image.h"

namespace kiv {

// The four 32-bit fields that open a font file.
struct FontHeader {
    std::int32_t characters = 0;
    std::int32_t first = 0;  // the code of the first character
    std::int32_t width = 0;
    std::int32_t height = 0;
};

constexpr size_t font_header_size = 16;

// The header of a file whose glyphs take `body_size` bytes: read little-endian, or, when the glyphs do not
// fit that way, with the count, width and height big-endian (the first code stays as it was). None when
// neither fits, or when the glyphs would pass the int that libgd counts them in.
std::optional<FontHeader> kiv_gd_font_header(std::span<const char, font_header_size> bytes,
                                             std::int64_t body_size);

class GdFont final : public ResourceObject {
public:
    GdFont(const FontHeader& header, String glyphs);

    const char* type_name() const override { return gd_font_type_name; }

    // The record that libgd draws with; its data stays in `glyphs_`.
    const gdFont& font() const { return font_; }

private:
    String glyphs_;
    gdFont font_{};
};

// Draws each byte of `text` up to its first NUL, moving along by the cell's width: rightwards, or for text
// that runs up the image, upwards (the cell turned a quarter counter-clockwise).
void kiv_gd_draw_text(gdImagePtr image, const gdFont& font, std::int64_t x, std::int64_t y,
                      std::string_view text, int colour, bool up);

// A font number's font: 1 to 5 the built-in ones, a loaded font's id + 5, anything else font 1 or 5.
// `loaded` keeps a loaded font alive while it is used.
const gdFont& kiv_gd_font_lookup(Long number, Resource<GdFont>& loaded);

}  // namespace kiv
