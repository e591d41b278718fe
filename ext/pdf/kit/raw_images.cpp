// Images whose bytes are written as they come: raw samples, and CCITT fax data with the parameters that read
// it.
#include <algorithm>
#include <charconv>

#include "ext/pdf/kit/image_readers.h"

namespace kiv {
namespace {

// PDF readers hold sizes in 32-bit integers.
constexpr std::int64_t largest_side = INT32_MAX;

// Sides come in as 64-bit values, so an oversized one is refused here before it can be narrowed.
// The upper bound also keeps the byte count in pdf_read_raw from wrapping.
bool valid_side(std::int64_t side) {
    return side > 0 && side <= largest_side;
}

// Mirrors the byte by swapping its halves, then the pairs in each half, then the bits in each
// pair: 0xD0 becomes 0x0D, then 0x07, then 0x0B.
unsigned char reversed_bits(unsigned char byte) {
    byte = static_cast<unsigned char>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
    byte = static_cast<unsigned char>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
    return static_cast<unsigned char>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// The match is exact, so "True", "1" and a missing value all give nullopt, which the parameter
// parser takes as a failure.
std::optional<bool> boolean_of(std::string_view word) {
    if (word == "true") return true;
    if (word == "false") return false;
    return std::nullopt;
}

// The next word, after blanks; empty at the end.
std::string_view next_word(std::string_view& text) {
    // With only blanks left the search gives npos; clamped to the size, it empties the text
    // instead of running remove_prefix past the end.
    const size_t start = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    text.remove_prefix(start);
    const size_t end = std::min(text.find_first_of(" \t\r\n"), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

}  // namespace

// The fax data is not decoded: only the sizes and the presence of data are checked, and the
// layout's parameters travel with the image.
PdfImageRead pdf_read_ccitt(std::string_view data, const PdfCcittLayout& layout) {
    if (!valid_side(layout.width) || !valid_side(layout.height))
        return PdfImageRead::refused("a CCITT image needs a width and a height above 0");
    if (data.empty()) return PdfImageRead::refused("the CCITT data is empty");
    PdfImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.components = 1;
    image.bits = 1;
    image.filter = PdfImage::Filter::ccitt;
    image.ccitt = PdfImage::Ccitt{
        .k = layout.k, .black_is_1 = layout.black_is_1, .encoded_byte_align = layout.encoded_byte_align};
    image.data = data;
    // PDF has no parameter for the order of bits in a byte, so the data is turned round here.
    if (layout.bit_reverse) {
        std::ranges::transform(image.data, image.data.begin(),
                               [](char byte) { return static_cast<char>(reversed_bits(byte)); });
    }
    return image;
}

PdfImageRead pdf_read_raw(std::string_view data, const PdfRawLayout& layout) {
    if (!valid_side(layout.width) || !valid_side(layout.height))
        return PdfImageRead::refused("a raw image needs a width and a height above 0");
    if (layout.components != 1 && layout.components != 3 && layout.components != 4)
        return PdfImageRead::refused("a raw image needs 1, 3 or 4 components");
    if (layout.bits != 1 && layout.bits != 2 && layout.bits != 4 && layout.bits != 8)
        return PdfImageRead::refused("a raw image needs 1, 2, 4 or 8 bits a component");
    // At most 2^31 * 4 * 8 bits a row and 2^31 rows: the product fits 64 bits.
    const auto row = static_cast<std::uint64_t>((layout.width * layout.components * layout.bits + 7) / 8);
    // Rows are padded to whole bytes: ten 1-bit pixels take (10 + 7) / 8 = 2 bytes, so three such
    // rows need 6. At the largest sides the product lies just below 2^64, so it has to stay
    // unsigned.
    const std::uint64_t needed = row * static_cast<std::uint64_t>(layout.height);
    if (needed > pdf_most_image_bytes) return PdfImageRead::refused("the raw image is too large");
    if (needed > data.size()) return PdfImageRead::refused("the raw image data is too short for its size");
    PdfImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.components = static_cast<int>(layout.components);
    image.bits = static_cast<int>(layout.bits);
    // Bytes beyond the needed ones are accepted and dropped.
    image.data = data.substr(0, needed);
    return image;
}

// Values go straight into the layout: a key that does not occur keeps what the caller set, a
// repeated key takes its last value, and a false return can leave earlier pairs applied. Blank
// text is valid and changes nothing.
bool pdf_parse_ccitt_parameters(std::string_view text, PdfCcittLayout& layout) {
    for (;;) {
        const std::string_view key = next_word(text);
        if (key.empty()) return true;
        const std::string_view value = next_word(text);
        if (key == "/K") {
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), layout.k);
            // The whole word has to be a number: "-1" passes, "4x" stops before its end, and "+1"
            // or a missing value is an error.
            if (error != std::errc() || end != value.data() + value.size()) return false;
        } else if (key == "/BlackIs1" || key == "/EncodedByteAlign") {
            const std::optional<bool> flag = boolean_of(value);
            if (!flag) return false;
            (key == "/BlackIs1" ? layout.black_is_1 : layout.encoded_byte_align) = *flag;
        } else {
            return false;
        }
    }
}

}  // namespace kiv
