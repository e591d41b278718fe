// Copying rectangles between palette images, clipped to the destination first.
//
// libgd walks the whole rectangle that a script asks for, in int arithmetic that overflows. These visit only
// the destination pixels inside the destination image, in libgd's order (row by row), and give each the
// source pixel that libgd would have given it; a source pixel outside the source reads as index 0. Colours
// that only clipped pixels would have needed are not added to the destination's palette. The transparent
// colour of the source is not copied.
#pragma once

#include <gd.h>

namespace kiv {

// Where a copy goes and where it comes from, in script integers.
struct CopyRectangle {
    int destination_x;
    int destination_y;
    int source_x;
    int source_y;
    int width;
    int height;
};

// gdImageCopy: source colours are resolved in the destination's palette, each once.
void kiv_gd_copy(gdImage& destination, gdImage& source, const CopyRectangle& rectangle);

// gdImageCopyMerge and gdImageCopyMergeGray, with `percent` already within 0..100: percent of the source
// colour and the rest of the destination's (or of its grey), truncated.
void kiv_gd_copy_merge(gdImage& destination, gdImage& source, const CopyRectangle& rectangle, int percent);
void kiv_gd_copy_merge_gray(gdImage& destination, gdImage& source, const CopyRectangle& rectangle,
                            int percent);

// gdImageCopyResized: the run of source column k starts at destination_x + floor(width·k / source_width), and
// likewise for rows. Sizes that are not positive copy nothing.
void kiv_gd_copy_resized(gdImage& destination, gdImage& source, const CopyRectangle& rectangle,
                         int source_width, int source_height);

}  // namespace kiv
