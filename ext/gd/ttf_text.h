// TrueType text on FreeType 2: open fonts, loaded glyphs, and the drawing and measuring of strings.
//
// Positions are in 26.6 units, y growing upwards, in the text's own space until the last step turns them
// into image pixels. Every sum that a script's numbers reach is taken in 64 bits.
#pragma once

#include <gd.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/types.h"

namespace kiv {

struct TtfText {
    std::string font_key;  // the resolved name of the file, which the font cache is keyed by
    double size = 0;       // points
    double angle = 0;      // radians
    std::int64_t x = 0;
    std::int64_t y = 0;
    Long colour = 0;
    std::string_view text;
};

// The four corners of the text's rectangle, x and y of each.
using TtfCorners = std::array<std::int64_t, 8>;

// Draws the text when there is an image. The error text is what the script function reports.
std::variant<TtfCorners, const char*> kiv_ttf_render(gdImagePtr image, const TtfText& request);

// One character of the text from `at`, which moves past it: "&#" with up to five digits and ";", a UTF-8
// sequence of two or three bytes, or else the byte itself.
Long kiv_ttf_utf8_decode(std::string_view text, size_t& at);

// How many fonts the process keeps open.
size_t kiv_ttf_open_fonts();

}  // namespace kiv
