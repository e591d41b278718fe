#include "ext/standard/images/gif_frames.h"

#include "ext/standard/images/byte_fields.h"

namespace kiv {
namespace {

constexpr size_t screen_end = 13;  // the signature and the logical screen
constexpr unsigned has_colour_table = 0x80;
constexpr unsigned graphic_control = 0xf9;
constexpr size_t descriptor_size = 9;

// A cursor that answers nothing once the data has run out.
class GifBytes {
public:
    GifBytes(std::string_view data, size_t at) : data_(data), at_(at) {}

    std::optional<unsigned> next() {
        if (at_ >= data_.size()) return std::nullopt;
        return static_cast<unsigned char>(data_[at_++]);
    }

    // A data block: its length, then that many bytes. None when the data ends inside it.
    std::optional<unsigned> block() {
        const std::optional<unsigned> length = next();
        if (!length || *length > data_.size() - at_) return std::nullopt;
        at_ += *length;
        return length;
    }

    std::string_view rest() const { return data_.substr(at_); }

private:
    std::string_view data_;
    size_t at_;
};

}  // namespace

// An extension is its label and data blocks up to an empty one; but the reader takes the first block of a
// graphic control extension whatever its length, so that an empty one is not the end there.
std::optional<GifFrameSize> kiv_gif_first_frame_size(std::string_view data) {
    if (data.size() < screen_end) return std::nullopt;
    const unsigned flags = static_cast<unsigned char>(data[10]);
    const size_t colours = (flags & has_colour_table) != 0 ? 3 * (size_t{2} << (flags & 7)) : 0;
    if (colours > data.size() - screen_end) return std::nullopt;
    GifBytes bytes(data, screen_end + colours);
    for (;;) {
        const std::optional<unsigned> introducer = bytes.next();
        if (!introducer || *introducer == ';') return std::nullopt;
        if (*introducer == ',') {
            const std::string_view descriptor = bytes.rest();
            if (descriptor.size() < descriptor_size) return std::nullopt;
            constexpr ByteOrder order = ByteOrder::little();
            return GifFrameSize{order.u16(descriptor, 4), order.u16(descriptor, 6)};
        }
        if (*introducer != '!') continue;
        const std::optional<unsigned> label = bytes.next();
        if (!label || (*label == graphic_control && !bytes.block())) return std::nullopt;
        for (;;) {
            const std::optional<unsigned> length = bytes.block();
            if (!length) return std::nullopt;
            if (*length == 0) break;
        }
    }
}

}  // namespace kiv
