#include "ext/standard/images/gif_first_image.h"

#include "ext/standard/images/byte_fields.h"

namespace kiv {
namespace {

constexpr size_t screen_end = 13;
constexpr size_t flags_at = 10;
constexpr unsigned has_colour_table = 0x80;
constexpr size_t descriptor_size = 9;
constexpr size_t width_at = 4;
constexpr size_t height_at = 6;

unsigned byte_at(std::string_view data, size_t at) {
    return static_cast<unsigned char>(data[at]);
}

}  // namespace

std::optional<std::uint64_t> gif_first_image_pixels(std::string_view data) {
    if (data.size() < screen_end) return std::nullopt;
    const unsigned flags = byte_at(data, flags_at);
    size_t at = screen_end + ((flags & has_colour_table) != 0 ? 3 * (size_t{2} << (flags & 7)) : 0);
    while (at < data.size()) {
        const char introducer = data[at++];
        if (introducer == ';') return std::nullopt;
        if (introducer == ',') {
            if (data.size() - at < descriptor_size) return std::nullopt;
            const ByteOrder order = ByteOrder::little();
            return std::uint64_t{order.u16(data, at + width_at)} * order.u16(data, at + height_at);
        }
        if (introducer != '!') continue;
        ++at;  // the extension's label, then its blocks up to an empty one
        while (at < data.size()) {
            const size_t length = byte_at(data, at++);
            if (length == 0) break;
            at += length;
        }
    }
    return std::nullopt;
}

}  // namespace kiv
