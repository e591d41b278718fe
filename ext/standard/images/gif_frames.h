// Where a GIF file's first image lies, as libgd's reader finds it: the gd module and the PDF kit refuse a
// size there before libgd allocates the image from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

struct GifFrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The width and height in the first image descriptor, after the screen, its colour table and any extensions,
// with bytes that start nothing skipped. None when the data ends first, on which libgd fails before it
// allocates. The signature is not looked at.
std::optional<GifFrameSize> kiv_gif_first_frame_size(std::string_view data);

// The pixels of that image, which libgd allocates before it reads one.
inline std::optional<std::uint64_t> kiv_gif_first_image_pixels(std::string_view data) {
    const std::optional<GifFrameSize> frame = kiv_gif_first_frame_size(data);
    if (!frame) return std::nullopt;
    return std::uint64_t{frame->width} * frame->height;
}

}  // namespace kiv
