// The GD and GD2 file formats, which the linked libgd does without: readers of the 1.x and 2.x layouts and
// writers of the 2.x layouts, all fields big-endian.
//
// .gd   word 65535 (65534: full colour), width, height; byte 0 (1), word colour count, int32 transparent
// colour,
//       256 × RGBA; then the pixels, a byte (an int32 in full colour) each, row by row.
//       The 1.x layout has no leading mark, a byte colour count, a word transparent colour (257 for none) and
//       256 × RGB.
// .gd2  "gd2\0", word version (1 with the 1.x colours, 2 with the 2.x), width, height, chunk side (64 to
// 4096),
//       format (1 raw, 2 compressed, 3 and 4 the same in full colour), chunks across, chunks down; for the
//       compressed formats an index of (offset, size) for each chunk; the colours; then the chunks, row by
//       row, each its pixels row by row, compressed alone by zlib in the compressed formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ext/gd/image.h"

namespace kiv {

// The sides of both layouts are words.
inline constexpr int largest_gd_side = 65535;

struct Gd2Rectangle {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Null for data that is not such a file, or declares more pixels than the module reads. Full-colour files
// come back as palette images.
GdImagePointer kiv_gd_read_gd(std::string_view data);
GdImagePointer kiv_gd_read_gd2(std::string_view data);

// A width × height image of that rectangle of the file's image; what lies outside the file's image is index
// 0.
GdImagePointer kiv_gd_read_gd2_part(std::string_view data, const Gd2Rectangle& part);

// For palette images whose sides are at most largest_gd_side.
std::string kiv_gd_write_gd(const gdImage& image);
std::string kiv_gd_write_gd2(const gdImage& image);

}  // namespace kiv
