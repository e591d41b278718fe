// Reading the declared size of GIF, PNG, JPEG and WBMP data as each format's reader does, without decoding.
// The walk to a GIF's first image is the standard module's, which the pdf module's GIF reader shares.
#include "ext/gd/declared_size.h"

#include "ext/standard/images/gif_frames.h"
#include "ext/standard/images/jpeg_markers.h"
#include "ext/standard/images/png_chunks.h"

namespace kiv {
namespace {

struct Size {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// A cursor that answers nothing once the data has run out.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}

    std::optional<unsigned> next() {
        if (at_ >= data_.size()) return std::nullopt;
        return static_cast<unsigned char>(data_[at_++]);
    }

    size_t left() const { return data_.size() - at_; }

    bool skip(size_t count) {
        if (count > data_.size() - at_) return false;
        at_ += count;
        return true;
    }

    std::optional<std::uint64_t> big_endian(int length) {
        std::uint64_t value = 0;
        for (int i = 0; i < length; ++i) {
            const auto byte = next();
            if (!byte) return std::nullopt;
            value = value << 8 | *byte;
        }
        return value;
    }

private:
    std::string_view data_;
    size_t at_ = 0;
};

std::optional<Size> png_size(Bytes bytes) {
    if (!bytes.skip(16)) return std::nullopt;
    const auto width = bytes.big_endian(4), height = bytes.big_endian(4);
    if (!height) return std::nullopt;
    return Size{*width, *height};
}

// The markers before the first frame header, each with a length but for the few that stand alone. Bytes
// between markers are skipped, as the decoder skips them.
std::optional<Size> jpeg_size(Bytes bytes) {
    if (!bytes.skip(2)) return std::nullopt;
    for (;;) {
        std::optional<unsigned> marker;
        do {
            marker = bytes.next();
        } while (marker && *marker != jpeg::marker_prefix);
        while (marker && *marker == jpeg::marker_prefix) marker = bytes.next();
        if (!marker || *marker == jpeg::start_of_scan || *marker == jpeg::end_of_image) return std::nullopt;
        if (*marker == 0x01 || (*marker >= 0xd0 && *marker <= 0xd8)) continue;
        const auto length = bytes.big_endian(2);
        if (!length) return std::nullopt;
        if (jpeg::is_frame_header(static_cast<unsigned char>(*marker))) {
            if (!bytes.skip(1)) return std::nullopt;
            const auto height = bytes.big_endian(2), width = bytes.big_endian(2);
            if (!width) return std::nullopt;
            return Size{*width, *height};
        }
        if (*length < 2 || !bytes.skip(*length - 2)) return std::nullopt;
    }
}

// The reader's multi-byte integers, in its 32-bit arithmetic.
std::optional<std::int32_t> wbmp_integer(Bytes& bytes) {
    std::uint32_t value = 0;
    for (;;) {
        const auto byte = bytes.next();
        if (!byte) return std::nullopt;
        value = value << 7 | (*byte & 0x7f);
        if ((*byte & 0x80) == 0) return static_cast<std::int32_t>(value);
    }
}

std::optional<Size> wbmp_size(std::string_view data) {
    const std::optional<WbmpHeader> header = kiv_gd_wbmp_header(data);
    if (!header) return std::nullopt;
    return Size{static_cast<std::uint64_t>(header->width), static_cast<std::uint64_t>(header->height)};
}

std::optional<Size> declared_size(ImageFormat format, std::string_view data) {
    switch (format) {
        case ImageFormat::png: return png_size(Bytes(data));
        case ImageFormat::jpeg: return jpeg_size(Bytes(data));
        case ImageFormat::wbmp: return wbmp_size(data);
        default: return std::nullopt;
    }
}

}  // namespace

// Type 0, then the fixed header's byte and its extensions, each with the high bit set but the last.
std::optional<WbmpHeader> kiv_gd_wbmp_header(std::string_view data) {
    Bytes bytes(data);
    if (wbmp_integer(bytes) != 0) return std::nullopt;
    for (;;) {
        const auto byte = bytes.next();
        if (!byte) return std::nullopt;
        if ((*byte & 0x80) == 0) break;
    }
    const auto width = wbmp_integer(bytes), height = wbmp_integer(bytes);
    if (!height || *width <= 0 || *height <= 0) return std::nullopt;
    return WbmpHeader{*width, *height, data.size() - bytes.left()};
}

bool kiv_gd_is_refused_unread(ImageFormat format, std::string_view data) {
    return kiv_gd_declared_pixels(format, data) > most_pixels_read ||
           (format == ImageFormat::png && !kiv_png_chunks_fit(data));
}

std::optional<std::uint64_t> kiv_gd_declared_pixels(ImageFormat format, std::string_view data) {
    if (format == ImageFormat::gif) return kiv_gif_first_image_pixels(data);
    const std::optional<Size> size = declared_size(format, data);
    if (!size) return std::nullopt;
    return size->width * size->height;
}

}  // namespace kiv
