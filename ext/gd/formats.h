// The image formats that the module reads and writes, and how warnings name them.
#pragma once

#include <optional>
#include <string_view>

namespace kiv {

// The numbers are the module's own, which select a reader or a writer.
enum class ImageFormat { gif = 1, png = 2, jpeg = 3, wbmp = 4, wbmp_conversion = 7, gd = 8, gd2 = 9 };

constexpr const char* format_name(ImageFormat format) {
    switch (format) {
        case ImageFormat::gif: return "GIF";
        case ImageFormat::png: return "PNG";
        case ImageFormat::jpeg: return "JPEG";
        case ImageFormat::gd: return "GD";
        case ImageFormat::gd2: return "GD2";
        default: return "WBMP";
    }
}

// The format of image data by its first bytes, as imagecreatefromstring finds it: GD2, JPEG, PNG, GIF or
// WBMP. GD files have no signature and are never found.
std::optional<ImageFormat> kiv_gd_sniff_type(std::string_view data);

}  // namespace kiv
