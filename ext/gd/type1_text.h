// Type 1 strings drawn on a palette image: laid out in character units, rasterised at two or four times the
// size, and each pixel painted by how many of its subpixels are covered, from a ramp of palette colours.
#pragma once

#include <gd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/types.h"
#include "ext/gd/arithmetic.h"
#include "ext/gd/type1_font.h"

namespace kiv {

// The byte that composing a character at a time takes as a blank, whatever the encoding puts there; setting a
// string as a whole looks for the encoding's "space" slot instead.
inline constexpr unsigned char blank = ' ';

struct Type1Text {
    std::string_view text;
    Long size = 0;       // pixels
    Long space = 0;      // character units, added after a blank
    Long tightness = 0;  // character units between characters; 0 sets the string as a whole
    double angle = 0;    // degrees
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Entry i is the colour of grey level i + 1.
struct Ramp {
    std::array<int, 16> colours{};
    int steps = 4;
    int subpixels = 2;  // each way, so that a pixel's count of covered subpixels is its grey level
};

// The colours from the background's to the foreground's, in `steps` (4 or 16) steps; both are indexes of
// the palette.
Ramp kiv_t1_ramp(gdImagePtr image, Long foreground, Long background, int steps);

// The box of the rendered string in pixels: left and right side bearings, descent and ascent.
struct PixelBox {
    std::int64_t left = 0, descent = 0, right = 0, ascent = 0;
};

// Draws the part of the string that falls in the image. None when memory ran out.
std::optional<PixelBox> kiv_t1_draw_text(gdImagePtr image, Type1Font& font, const Type1Text& request,
                                         const Ramp& ramp);

}  // namespace kiv
