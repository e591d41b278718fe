// Lines, dashed lines, arcs and polygon outlines on a palette image, drawn in 64-bit arithmetic.
//
// libgd's own routines compute their clipping in int, so coordinates near the ends of the range make them
// draw garbage for seconds; these give libgd's pixels wherever its arithmetic fits, and otherwise the same
// algorithm carried out exactly. Every pixel goes through gdImageSetPixel, so styles, brushes and tiles work
// as in libgd, and the line width is always one pixel. They check for the script's time-out at each pixel,
// since a brush makes a pixel cost as much as its area.
#pragma once

#include <gd.h>

#include <span>

namespace kiv {

// gdImageLine: clipped to the image, then Bresenham from the end with the smaller x (or y, for a steep line).
void kiv_gd_line(gdImage& image, int x1, int y1, int x2, int y2, int colour);

// One-pixel dashes of four steps on and four off along the unclipped line, starting three steps on. Only the
// steps that can touch the image are visited; a style moves on for the others as if they had been drawn.
void kiv_gd_dashed_line(gdImage& image, int x1, int y1, int x2, int y2, int colour);

// gdImageArc: a line for each degree from the start angle to the end angle, clockwise from three o'clock;
// equal angles modulo 360 draw the whole ellipse.
void kiv_gd_arc(gdImage& image, int cx, int cy, int width, int height, int start, int end, int colour);

// gdImagePolygon: the closing edge from the first point to the last one, then the others in order.
void kiv_gd_polygon_outline(gdImage& image, std::span<const gdPoint> points, int colour);

}  // namespace kiv
