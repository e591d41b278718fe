// What an image reader hands the kit: the stream's bytes as they are to be written, and how to read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiv {

struct PdfImage {
    enum class Filter : std::uint8_t { none, flate, dct, ccitt };

    std::int64_t width = 0;
    std::int64_t height = 0;
    int components = 1;  // 1, 3 or 4; 1 with a palette
    int bits = 8;        // 1, 2, 4 or 8
    Filter filter = Filter::none;
    std::string data;
    std::string palette;         // RGB triples: an Indexed image over DeviceRGB
    bool inverted_cmyk = false;  // Adobe's CMYK JPEG, which needs /Decode [1 0 1 0 1 0 1 0]
    struct Ccitt {
        int k = 0;
        bool black_is_1 = false;
        bool encoded_byte_align = false;
    };
    std::optional<Ccitt> ccitt;
    std::optional<int> colour_key;  // the transparent palette index
    bool is_mask = false;           // a 1-bit stencil, for another image's /Mask
    int mask = -1;                  // the handle of the mask image
    float resx = 0;                 // dots per inch, or 0
    float resy = 0;
};

}  // namespace kiv
