// The JPEG markers that the readers of image files look for: each segment starts with FF and the marker.
#pragma once

namespace kiv::jpeg {

inline constexpr unsigned char marker_prefix = 0xFF;
inline constexpr unsigned char start_of_image = 0xD8;
inline constexpr unsigned char end_of_image = 0xD9;
inline constexpr unsigned char start_of_scan = 0xDA;
inline constexpr unsigned char app0 = 0xE0;   // JFIF; the first of the application segments
inline constexpr unsigned char app1 = 0xE1;   // EXIF or XMP
inline constexpr unsigned char app13 = 0xED;  // IPTC
inline constexpr unsigned char app14 = 0xEE;  // Adobe's

// The frame headers, which give the image's size: C0 to CF but C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic coding conditions).
constexpr bool is_frame_header(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace kiv::jpeg
