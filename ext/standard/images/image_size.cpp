// Telling the kind, width and height of an image from the first bytes of its file, without decoding it.
//
// Each reader goes on from the bytes that recognising the kind has consumed and never goes back, so that a
// socket serves as well as a file. Fields are big-endian unless a reader says otherwise.
#include "ext/standard/images/image_size.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/bailout.h"
#include "ext/standard/images/byte_fields.h"
#include "ext/standard/images/jpeg_markers.h"

namespace kiv {
namespace {

constexpr ByteOrder little = ByteOrder::little();
constexpr ByteOrder big = ByteOrder::big();

constexpr size_t kind_bytes = 3;

constexpr std::string_view gif_signature = "GIF";
constexpr std::string_view jpeg_signature = "\xFF\xD8\xFF";
constexpr std::string_view png_signature = "\x89PNG\r\n\x1A\n";
constexpr std::string_view swf_signature = "FWS";
constexpr std::string_view psd_signature = "8BP";  // of "8BPS", as scripts rely on
constexpr std::string_view bmp_signature = "BM";
constexpr std::string_view tiff_intel_signature{"II\x2A\0", 4};
constexpr std::string_view tiff_motorola_signature{"MM\0\x2A", 4};

class HeaderReader {
public:
    explicit HeaderReader(Stream& stream) : stream_(stream) {}

    size_t read(std::span<char> bytes) { return stream_.read(bytes); }

    // What is not there reads as zeros.
    template <size_t size>
    std::array<char, size> read() {
        std::array<char, size> bytes{};
        stream_.read(bytes);
        return bytes;
    }

    String read_up_to(size_t count) { return stream_.read_up_to(count); }

    std::optional<unsigned char> byte() {
        const std::optional<char> byte = stream_.read_byte();
        return byte ? std::optional<unsigned char>(static_cast<unsigned char>(*byte)) : std::nullopt;
    }

    // Ends early at the first read that gives nothing, whether at the end, on an error or after a time-out.
    void skip(std::uint64_t count) {
        constexpr size_t block = 1024;
        std::array<char, block> scratch;
        while (count > 0) {
            const size_t wanted = std::min<std::uint64_t>(count, block);
            const size_t got = stream_.read({scratch.data(), wanted});
            if (got == 0) return;
            count -= got;
            vorn_poll_interrupt();
        }
    }

private:
    Stream& stream_;
};

ImageSize gif_size(HeaderReader& reader) {
    reader.skip(3);
    const auto header = reader.read<4>();
    return {.kind = ImageKind::gif, .width = little.u16(header, 0), .height = little.u16(header, 2)};
}

ImageSize psd_size(HeaderReader& reader) {
    reader.skip(11);
    const auto header = reader.read<8>();
    return {.kind = ImageKind::psd, .width = big.u32(header, 4), .height = big.u32(header, 0)};
}

// A top-down bitmap's negative height is taken as unsigned, as scripts have always seen it.
ImageSize bmp_size(HeaderReader& reader) {
    reader.skip(15);
    const auto header = reader.read<8>();
    return {.kind = ImageKind::bmp, .width = little.u32(header, 0), .height = little.u32(header, 4)};
}

// `count` bits from bit `position`, the most significant first.
std::uint32_t swf_bits(std::span<const char> bytes, size_t position, size_t count) {
    std::uint32_t value = 0;
    for (size_t bit = position; bit < position + count; ++bit) {
        value = value << 1 | ((static_cast<unsigned char>(bytes[bit / 8]) >> (7 - bit % 8)) & 1U);
    }
    return value;
}

// The frame rectangle: a 5-bit size n, then xmin, xmax, ymin and ymax of n bits each, in twips. The
// differences are unsigned, so a rectangle turned inside out gives a width near 2^32 / 20.
ImageSize swf_size(HeaderReader& reader) {
    constexpr size_t size_bits = 5;
    constexpr std::uint32_t twips = 20;
    reader.skip(5);
    const auto header = reader.read<32>();  // holds 5 + 4 * 31 bits at most
    const size_t n = swf_bits(header, 0, size_bits);
    const auto coordinate = [&](size_t index) { return swf_bits(header, size_bits + index * n, n); };
    return {.kind = ImageKind::swf,
            .width = (coordinate(1) - coordinate(0)) / twips,
            .height = (coordinate(3) - coordinate(2)) / twips};
}

// In the header chunk, which follows the signature.
ImageSize png_size(HeaderReader& reader) {
    reader.skip(8);
    const auto header = reader.read<8>();
    return {.kind = ImageKind::png, .width = big.u32(header, 0), .height = big.u32(header, 4)};
}

constexpr unsigned char last_app = 0xEF;

// Any byte but 0xFF is taken as a marker, with or without a 0xFF before it. Nine bytes of fill end the image.
unsigned char next_marker(HeaderReader& reader) {
    constexpr int most_fill = 9;
    for (int count = 0; count < most_fill; ++count) {
        const std::optional<unsigned char> byte = reader.byte();
        if (!byte) break;
        if (*byte != jpeg::marker_prefix) return *byte;
    }
    return jpeg::end_of_image;
}

// A segment's length counts its own two bytes. One too short for that, as an empty read gives too, ends the
// walk.
bool skip_segment(HeaderReader& reader) {
    const std::uint16_t length = big.u16(reader.read<2>(), 0);
    if (length < 2) return false;
    reader.skip(length - 2);
    return true;
}

// Only the first segment of each number is kept, with the bytes that arrived; an empty one is dropped. A
// length of 0 or 1 wraps around, and the body is then whatever the next 65534 or 65535 bytes are.
void read_app_segment(HeaderReader& reader, unsigned number, std::vector<AppSegment>& segments) {
    const auto body_length = static_cast<std::uint16_t>(big.u16(reader.read<2>(), 0) - 2);
    String body = reader.read_up_to(body_length);
    if (body.empty()) return;
    if (std::ranges::none_of(segments, [&](const AppSegment& kept) { return kept.number == number; }))
        segments.push_back({number, std::move(body)});
}

// The first frame header gives the size. Without `segments` the walk has done its work there; with them it
// goes on to the scan, past any later frame header.
std::optional<ImageSize> jpeg_size(HeaderReader& reader, std::vector<AppSegment>* segments) {
    constexpr std::uint16_t frame_header_length = 8;  // length, precision, height, width, components
    std::optional<ImageSize> size;
    while (true) {
        vorn_poll_interrupt();
        const unsigned char marker = next_marker(reader);
        if (marker == jpeg::end_of_image || marker == jpeg::start_of_scan) return size;
        if (jpeg::is_frame_header(marker) && !size) {
            const auto header = reader.read<frame_header_length>();
            size = ImageSize{.kind = ImageKind::jpeg,
                             .width = big.u16(header, 5),
                             .height = big.u16(header, 3),
                             .bits = static_cast<unsigned char>(header[2]),
                             .channels = static_cast<unsigned char>(header[7])};
            const std::uint16_t length = big.u16(header, 0);
            if (segments == nullptr || length < frame_header_length) return size;
            reader.skip(length - frame_header_length);
        } else if (segments != nullptr && marker >= jpeg::app0 && marker <= last_app) {
            read_app_segment(reader, marker - jpeg::app0, *segments);
        } else if (!skip_segment(reader)) {
            return size;
        }
    }
}

// An entry's value, by its type: the integer types only. A short value is the first two bytes of the value
// field in either byte order, and bytes are taken as unsigned whatever their sign.
std::optional<std::uint32_t> tiff_value(std::span<const char> entry, ByteOrder order) {
    enum TiffType : std::uint16_t { byte = 1, short_integer = 3, long_integer = 4, signed_byte = 6 };
    enum SignedTiffType : std::uint16_t { signed_short = 8, signed_long = 9 };
    const std::span<const char> field = entry.subspan(8, 4);
    switch (order.u16(entry, 2)) {
        case byte:
        case signed_byte: return static_cast<unsigned char>(field[0]);
        case short_integer: return order.u16(field, 0);
        case signed_short: return static_cast<std::uint32_t>(static_cast<std::int16_t>(order.u16(field, 0)));
        case long_integer:
        case signed_long: return order.u32(field, 0);
        default: return std::nullopt;
    }
}

void apply_tiff_entry(std::span<const char> entry, ByteOrder order, ImageSize& size) {
    enum Tag : std::uint16_t { width = 0x100, height = 0x101, pixel_x = 0xA002, pixel_y = 0xA003 };
    const std::optional<std::uint32_t> value = tiff_value(entry, order);
    if (!value) return;
    switch (order.u16(entry, 0)) {
        case width:
        case pixel_x: size.width = *value; break;
        case height:
        case pixel_y: size.height = *value; break;
        default: break;
    }
}

// Only the first directory is read, and only the entries that arrived whole. The skip to it reads on, so an
// offset past the end of the file finds no entries.
std::optional<ImageSize> tiff_size(HeaderReader& reader, ImageKind kind) {
    constexpr std::uint32_t header_length = 8;
    constexpr size_t entry_length = 12;
    const ByteOrder order = kind == ImageKind::tiff_intel ? little : big;
    const std::uint32_t offset = order.u32(reader.read<4>(), 0);
    if (offset < header_length) return std::nullopt;
    reader.skip(offset - header_length);
    const std::uint16_t count = order.u16(reader.read<2>(), 0);
    ImageSize size{.kind = kind};
    for (std::uint32_t index = 0; index < count; ++index) {
        std::array<char, entry_length> entry{};
        if (reader.read(entry) < entry.size()) break;
        apply_tiff_entry(entry, order, size);
        vorn_poll_interrupt();
    }
    if (size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

ImageSizeReading found(std::optional<ImageSize> size) {
    return {.size = size};
}

}  // namespace

ImageSizeReading kiv_read_image_size(Stream& stream, std::vector<AppSegment>* segments) {
    using enum ImageSizeReading::Problem;
    HeaderReader reader(stream);
    std::array<char, png_signature.size()> start{};
    if (reader.read({start.data(), kind_bytes}) < kind_bytes) return {.problem = read_error};
    const std::string_view first(start.data(), kind_bytes);

    if (first == gif_signature) return found(gif_size(reader));
    if (first == jpeg_signature) return found(jpeg_size(reader, segments));
    if (first == png_signature.substr(0, kind_bytes)) {
        const size_t rest = png_signature.size() - kind_bytes;
        const bool whole = reader.read({start.data() + kind_bytes, rest}) == rest;
        if (!whole || std::string_view(start.data(), start.size()) != png_signature)
            return {.problem = corrupted_png};
        return found(png_size(reader));
    }
    if (first == swf_signature) return found(swf_size(reader));
    if (first == psd_signature) return found(psd_size(reader));
    if (first.starts_with(bmp_signature)) return found(bmp_size(reader));

    if (reader.read({start.data() + kind_bytes, 1}) == 0) return {};
    const std::string_view four(start.data(), tiff_intel_signature.size());
    if (four == tiff_intel_signature) return found(tiff_size(reader, ImageKind::tiff_intel));
    if (four == tiff_motorola_signature) return found(tiff_size(reader, ImageKind::tiff_motorola));
    return {};
}

}  // namespace kiv
