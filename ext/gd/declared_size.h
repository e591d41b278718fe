// The size that an image file declares, read before a reader allocates anything for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ext/gd/formats.h"

namespace kiv {

// More than this many pixels (134 million) is refused: a few bytes of header could make a reader take
// gigabytes.
inline constexpr std::uint64_t most_pixels_read = std::uint64_t{1} << 27;

// The pixels of the first image that the format's reader would allocate for the data: GIF, PNG, JPEG or WBMP.
// None when the header cannot be read, on which the reader fails before it allocates.
std::optional<std::uint64_t> kiv_gd_declared_pixels(ImageFormat format, std::string_view data);

struct WbmpHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    size_t pixels_at = 0;  // where the rows of pixels begin
};

// The header of a WBMP image of type 0, the only type there is; none unless both sides are positive.
std::optional<WbmpHeader> kiv_gd_wbmp_header(std::string_view data);

// Whether the module makes an image of this size for what it reads or scales: both sides positive, and no
// more than most_pixels_read pixels.
constexpr bool kiv_gd_size_is_readable(std::int64_t width, std::int64_t height) {
    constexpr auto most = static_cast<std::int64_t>(most_pixels_read);
    return width > 0 && height > 0 && width <= most && height <= most &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= most_pixels_read;
}

// Whether a reader would allocate more than most_pixels_read pixels for the data, or room for a PNG chunk
// that the data cannot hold (on which it fails after that).
bool kiv_gd_is_refused_unread(ImageFormat format, std::string_view data);

}  // namespace kiv
