// Rectangles and filled polygons on a palette image, pixel by pixel as libgd draws them.
//
// With a brush each pixel costs as much as the brush's area, so these check for the script's time-out as they
// go, which libgd's own loops cannot; their edges are the module's lines.
#pragma once

#include <gd.h>

#include <span>

namespace kiv {

// gdImageRectangle: a point, a line, or the top, the bottom and then the two sides between them.
void kiv_gd_rectangle(gdImage& image, int x1, int y1, int x2, int y2, int colour);

// gdImageFilledRectangle: the part inside the image, row by row.
void kiv_gd_filled_rectangle(gdImage& image, int x1, int y1, int x2, int y2, int colour);

// gdImageFilledPolygon: for each row of the image, the spans between pairs of edge crossings, with libgd's
// rounding of the crossings; points all on one row make a line.
void kiv_gd_filled_polygon(gdImage& image, std::span<const gdPoint> points, int colour);

}  // namespace kiv
