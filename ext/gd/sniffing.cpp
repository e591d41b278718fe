// Finding the format of image data by its first bytes.
#include <cstdint>

#include "ext/gd/formats.h"

namespace kiv {
namespace {

constexpr size_t sniffed_length = 8;
constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);

// A WBMP header opens with a type field of 7-bit groups, continued while the top bit is set, which must come
// to 0 in the reader's 32-bit arithmetic; then a fixed header, whose bytes with the top bit set are skipped.
bool looks_like_wbmp(std::string_view head) {
    size_t at = 0;
    std::uint32_t type = 0;
    for (bool more = true; more; ++at) {
        if (at == head.size()) return false;
        const auto byte = static_cast<unsigned char>(head[at]);
        type = (type << 7) | (byte & 0x7f);
        more = (byte & 0x80) != 0;
    }
    if (type != 0) return false;
    for (; at < head.size(); ++at) {
        if ((static_cast<unsigned char>(head[at]) & 0x80) == 0) return true;
    }
    return false;
}

}  // namespace

// A signature counts only when the data is as long as it is. Data that opens as PNG but goes on otherwise is
// not tried as WBMP.
std::optional<ImageFormat> kiv_gd_sniff_type(std::string_view data) {
    const std::string_view head = data.substr(0, sniffed_length);
    if (head.starts_with("gd2")) return ImageFormat::gd2;
    if (head.starts_with("\xff\xd8\xff")) return ImageFormat::jpeg;
    if (head.starts_with("\x89PN")) {
        if (head == png_signature) return ImageFormat::png;
        return std::nullopt;
    }
    if (head.starts_with("GIF")) return ImageFormat::gif;
    if (looks_like_wbmp(head)) return ImageFormat::wbmp;
    return std::nullopt;
}

}  // namespace kiv
