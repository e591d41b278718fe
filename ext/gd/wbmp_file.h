// The reader of WBMP images, which the module has of its own: libgd's keeps an int for every pixel besides
// the image, which for the largest image that the module reads is half a gigabyte that a few bytes of header
// ask for.
#pragma once

#include <string_view>

#include "ext/gd/image.h"

namespace kiv {

// A palette image of white (index 0) and black (1), or null for data that is not WBMP or declares more pixels
// than the module reads. As with the library's reader, rows that the data lacks are white.
GdImagePointer kiv_gd_read_wbmp(std::string_view data);

}  // namespace kiv
