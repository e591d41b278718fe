// Flood fills of a palette image, in libgd's visiting order but on stacks of their own.
//
// libgd's fills stop early on images narrower than four pixels, drop segments once a stack of a quarter of
// the image is full, read a column past the right edge as colour 0 (and so leak from one side of a line to
// the other), overflow the heap for a tiled fill begun outside the image, and recurse once per span when
// filling to a border. These take the same steps without any of that.
#pragma once

#include <gd.h>

namespace kiv {

// gdImageFill: the 4-connected region of the seed's colour takes the colour, or the image's tile for
// gdTiled. Each pixel is visited once, even where a style or brush leaves it as it was. Nothing happens for
// a seed outside the image or a colour at or above colorsTotal.
void kiv_gd_fill(gdImage& image, int x, int y, int colour);

// gdImageFillToBorder: from the seed (moved into the image) out to pixels of the border colour. Both colours
// must be allocated indexes.
void kiv_gd_fill_to_border(gdImage& image, int x, int y, int border, int colour);

}  // namespace kiv
