// Telling the kind, width and height of an image from the first bytes of its file, without decoding it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/types.h"
#include "engine/value/string.h"
#include "main/files/stream.h"

namespace kiv {

// As scripts see them, in element 2 of getimagesize's result. No constants name them.
enum class ImageKind : Long { gif = 1, jpeg, png, swf, psd, bmp, tiff_intel, tiff_motorola };

// Bits and channels are known only for a JPEG; 0 means unknown.
struct ImageSize {
    ImageKind kind{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t channels = 0;
};

// The body of a JPEG's application segment APP0 to APP15.
struct AppSegment {
    unsigned number = 0;
    String bytes;
};

struct ImageSizeReading {
    enum class Problem { none, read_error, corrupted_png };

    std::optional<ImageSize> size;  // none also for a file of no known kind
    Problem problem = Problem::none;
};

// Reads from where the stream stands, as little as it needs. Every field of the file is taken to be hostile:
// a header cut short reads as zeros, and no offset or length is trusted to allocate or to seek backwards.
// `segments`, when given, receives the first application segment of each number that a JPEG holds before its
// scan, in the order met. Neither reports nor runs script code, but a long skip polls for the time-out.
ImageSizeReading kiv_read_image_size(Stream& stream, std::vector<AppSegment>* segments = nullptr);

}  // namespace kiv
