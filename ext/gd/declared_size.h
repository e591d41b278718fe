// The size that an image file declares, read before a reader allocates anything for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "ext/gd/formats.h"

namespace kiv {

// More than this many pixels (134 million) is refused: a few bytes of header could make a reader take
// gigabytes.
inline constexpr std::uint64_t most_pixels_read = std::uint64_t{1} << 27;

// True when the first image that the format's reader would allocate for the data has more pixels than
// `most_pixels_read`. Data whose header cannot be read passes: the reader fails on it before it allocates.
bool kiv_gd_declares_too_many_pixels(ImageFormat format, std::string_view data);

}  // namespace kiv
