// The kit's image readers: plain functions from a file's bytes to the image that the kit writes.
//
// Every byte they read comes from outside. Each size is checked before anything is allocated from it, in 64
// bits, and no image is decoded to more than `pdf_most_image_bytes`: a few bytes of header could otherwise
// make a reader take gigabytes. A reader that refuses says why, in words for the kit's image warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ext/pdf/kit/document.h"

namespace kiv {

inline constexpr std::uint64_t pdf_most_image_bytes = std::uint64_t{1} << 27;

// Either the image or the reason why there is none.
class PdfImageRead {
public:
    PdfImageRead(PdfImage image) : outcome_(std::move(image)) {}  // so that a reader can return its image
    static PdfImageRead refused(std::string reason) { return PdfImageRead(std::move(reason)); }

    bool ok() const { return std::holds_alternative<PdfImage>(outcome_); }
    PdfImage& image() { return std::get<PdfImage>(outcome_); }
    const std::string& reason() const { return std::get<std::string>(outcome_); }

private:
    explicit PdfImageRead(std::string reason) : outcome_(std::move(reason)) {}

    std::variant<PdfImage, std::string> outcome_;
};

// Passed through as DCTDecode: baseline, extended and progressive files of 8 bits with 1, 3 or 4 components.
PdfImageRead pdf_read_jpeg(std::string_view data);

// Decoded by libpng to 8 bits at most, without alpha; a palette keeps its indexes.
PdfImageRead pdf_read_png(std::string_view data);

// The first image, decoded by libgd, with its transparent index as a colour key.
PdfImageRead pdf_read_gif(std::string_view data);

// The first directory, decoded by libtiff to gray or RGB.
PdfImageRead pdf_read_tiff(std::string_view data);

// CCITT fax data passed through; `bit_reverse` means the file holds each byte's bits in reverse order.
struct PdfCcittLayout {
    std::int64_t width;
    std::int64_t height;
    bool bit_reverse;
    int k;
    bool black_is_1;
    bool encoded_byte_align = false;
};
PdfImageRead pdf_read_ccitt(std::string_view data, const PdfCcittLayout& layout);

// The parameters of CCITT data in memory: "/K n", "/BlackIs1 b" and "/EncodedByteAlign b", with b "true" or
// "false", apart by blanks. False for anything else: nothing a script passes reaches the file as it is.
bool pdf_parse_ccitt_parameters(std::string_view text, PdfCcittLayout& layout);

// Uncompressed samples, rows padded to whole bytes; bytes beyond the image's are ignored.
struct PdfRawLayout {
    std::int64_t width;
    std::int64_t height;
    std::int64_t components;
    std::int64_t bits;
};
PdfImageRead pdf_read_raw(std::string_view data, const PdfRawLayout& layout);

}  // namespace kiv
