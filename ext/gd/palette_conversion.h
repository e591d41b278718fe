// Making a palette image of what libgd reads in full colour.
#pragma once

#include "ext/gd/image.h"

namespace kiv {

// A palette image is returned as it is. Up to 256 distinct colours (alpha included) keep their values
// exactly, in the order in which they first appear; more go through libgd's dithering quantiser. Null when
// libgd cannot allocate.
GdImagePointer kiv_gd_palette_image(GdImagePointer image);

}  // namespace kiv
