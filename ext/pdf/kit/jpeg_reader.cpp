// JPEG files pass through undecoded: only their markers are read, for the size, the colours and the density.
#include <optional>

#include "ext/pdf/kit/image_readers.h"
#include "ext/standard/images/byte_fields.h"
#include "ext/standard/images/jpeg_markers.h"

namespace kiv {
namespace {

constexpr std::string_view end_of_image_code = "\xFF\xD9";
constexpr double centimetres_per_inch = 2.54;

enum class Process : std::uint8_t { none, huffman, lossless, arithmetic };

// SOF0 (baseline), SOF1 (extended) and SOF2 (progressive) are what a reader of PDF 1.3 decodes. The other
// frame markers are lossless, hierarchical or arithmetic-coded; C4, C8 and CC are not frames at all.
Process process_of(unsigned char marker) {
    switch (marker) {
        case 0xC0:
        case 0xC1:
        case 0xC2: return Process::huffman;
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7: return Process::lossless;
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCD:
        case 0xCE:
        case 0xCF: return Process::arithmetic;
        default: return Process::none;
    }
}

bool stands_alone(unsigned char marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

unsigned byte_at(std::string_view data, size_t at) {
    return static_cast<unsigned char>(data[at]);
}

unsigned word_at(std::string_view data, size_t at) {
    return ByteOrder::big().u16(data, at);
}

// The JFIF density: units 1 are dots per inch, 2 dots per centimetre, and 0 only an aspect ratio.
void read_density(std::string_view segment, PdfImage& image) {
    constexpr std::string_view jfif{"JFIF\0", 5};
    if (segment.size() < 12 || !segment.starts_with(jfif)) return;
    const unsigned units = byte_at(segment, 7);
    const double x = word_at(segment, 8), y = word_at(segment, 10);
    const double scale = units == 1 ? 1 : units == 2 ? centimetres_per_inch : 0;
    image.resx = static_cast<float>(x * scale);
    image.resy = static_cast<float>(y * scale);
}

std::optional<std::string> read_frame(std::string_view segment, PdfImage& image) {
    if (segment.size() < 6) return "the JPEG frame header is cut short";
    const unsigned precision = byte_at(segment, 0), components = byte_at(segment, 5);
    if (precision != 8) return "only JPEG files of 8 bits a sample are supported";
    if (components != 1 && components != 3 && components != 4)
        return "a JPEG file needs 1, 3 or 4 components";
    if (segment.size() != 6 + 3 * size_t{components}) return "the JPEG frame header has the wrong length";
    for (unsigned i = 0; i < components; ++i) {
        const unsigned sampling = byte_at(segment, 7 + 3 * i);
        const unsigned across = sampling >> 4, down = sampling & 0xF;
        if (across < 1 || across > 4 || down < 1 || down > 4)
            return "the JPEG sampling factors are out of range";
    }
    image.height = word_at(segment, 1);
    image.width = word_at(segment, 3);
    if (image.width == 0 || image.height == 0) return "the JPEG frame declares no size";
    image.components = static_cast<int>(components);
    return std::nullopt;
}

}  // namespace

PdfImageRead pdf_read_jpeg(std::string_view data) {
    if (data.size() < 2 || byte_at(data, 0) != jpeg::marker_prefix ||
        byte_at(data, 1) != jpeg::start_of_image)
        return PdfImageRead::refused("not a JPEG file");
    PdfImage image;
    bool framed = false, adobe = false;
    size_t at = 2;
    for (;;) {
        if (at >= data.size() || byte_at(data, at) != jpeg::marker_prefix)
            return PdfImageRead::refused("the JPEG data ends or breaks off before its image");
        while (at < data.size() && byte_at(data, at) == jpeg::marker_prefix) ++at;
        if (at >= data.size()) return PdfImageRead::refused("the JPEG data ends before its image");
        const unsigned char marker = static_cast<unsigned char>(data[at++]);
        if (stands_alone(marker)) continue;
        if (marker == jpeg::end_of_image || marker == jpeg::start_of_image)
            return PdfImageRead::refused("the JPEG data has no image");
        if (data.size() - at < 2) return PdfImageRead::refused("the JPEG data ends inside a marker");
        const size_t length = word_at(data, at);
        if (length < 2 || length > data.size() - at)
            return PdfImageRead::refused("a JPEG marker segment runs past the end of the data");
        const std::string_view segment = data.substr(at + 2, length - 2);
        at += length;
        if (marker == jpeg::start_of_scan) break;
        if (marker == jpeg::app0) read_density(segment, image);
        if (marker == jpeg::app14 && segment.starts_with("Adobe")) adobe = true;
        switch (process_of(marker)) {
            case Process::none: break;
            case Process::lossless:
                return PdfImageRead::refused("lossless and hierarchical JPEG is not supported");
            case Process::arithmetic: return PdfImageRead::refused("arithmetic-coded JPEG is not supported");
            case Process::huffman:
                if (framed) return PdfImageRead::refused("the JPEG data has two frames");
                if (auto fault = read_frame(segment, image)) return PdfImageRead::refused(*fault);
                framed = true;
                break;
        }
    }
    if (!framed) return PdfImageRead::refused("the JPEG data starts a scan before its frame");
    // Coded data cannot hold FF D9 but as the end of the image, so a file without one was cut short.
    if (data.find(end_of_image_code, at) == std::string_view::npos)
        return PdfImageRead::refused("the JPEG data ends before its image does");
    // Each block of 8 by 8 samples of the largest component codes its DC value in a bit at least.
    const std::uint64_t blocks = static_cast<std::uint64_t>((image.width + 7) / 8) * ((image.height + 7) / 8);
    if (blocks > std::uint64_t{8} * (data.size() - at))
        return PdfImageRead::refused("the JPEG data is too short for its size");
    image.filter = PdfImage::Filter::dct;
    image.inverted_cmyk = adobe && image.components == 4;
    image.data = data;
    return image;
}

}  // namespace kiv
