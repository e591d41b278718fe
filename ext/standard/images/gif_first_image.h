// Where a GIF decoder finds the first image of the data, whose size it allocates before it reads a pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

// The pixels of the first image, after the screen, its colour table and any extensions, as libgd finds it:
// bytes that start nothing are skipped one by one. None when the data ends before the image's descriptor is
// whole, on which the decoder fails before it allocates.
std::optional<std::uint64_t> gif_first_image_pixels(std::string_view data);

}  // namespace kiv
