// PNG files, decoded by libpng to what PDF 1.3 can hold: 8 bits a sample at most, no alpha, a palette as it
// is.
//
// libpng reports an error by a longjmp. It lands in the two small functions that call setjmp, which hold
// nothing with a destructor, and whose callers own the library's structures and the rows.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ext/pdf/kit/image_readers.h"

namespace kiv {
namespace {

// Deflate makes at most 1032 bytes of one, so no file of n bytes holds more than this many times n.
constexpr std::uint64_t most_inflation = 1032;
constexpr png_uint_32 most_side = 1 << 20;
constexpr size_t longest_message = 200;
constexpr double metres_per_inch = 0.0254;

// Lives in the frame of pdf_read_png; libpng's callbacks find it through their pointers.
struct PngInput {
    std::string_view data;
    size_t at = 0;
    char message[longest_message] = "";
};

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
};

void read_input(png_structp png, png_bytep into, size_t count) {
    auto& input = *static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > input.data.size() - input.at) png_error(png, "the PNG data is cut short");
    std::memcpy(into, input.data.data() + input.at, count);
    input.at += count;
}

[[noreturn]] void keep_error(png_structp png, png_const_charp message) {
    auto& input = *static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input.message, sizeof input.message, "%s", message);
    png_longjmp(png, 1);
}

// libpng's warnings (a bad CRC in an ancillary chunk, extra data) do not stop the image.
void ignore_warning(png_structp /*png*/, png_const_charp /*message*/) {}

bool read_header(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bit_depth, &header.colour_type,
                 &header.interlace, nullptr, nullptr);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (header.interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// libpng makes room for a chunk's data, and clears it, from the length that the chunk declares before it
// reads the data. No chunk that the data holds is longer than the data, and nothing else that libpng keeps is
// longer than a row of the widest image; past both it is refused room, skips such a chunk with a warning, and
// so runs out of data as it would have.
png_voidp allocate(png_structp png, png_alloc_size_t size) {
    constexpr png_alloc_size_t widest_row = png_alloc_size_t{most_side} * 8 + 1;
    const auto& input = *static_cast<const PngInput*>(png_get_mem_ptr(png));
    return size > std::max<png_alloc_size_t>(input.data.size(), widest_row) ? nullptr : std::malloc(size);
}

void release(png_structp /*png*/, png_voidp block) {
    std::free(block);
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
    explicit ReadStructs(PngInput& input) {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &input, keep_error, ignore_warning, &input,
                                       allocate, release);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

int samples_of(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// A palette whose one transparent entry is fully so becomes a colour key; partial transparency is dropped.
std::optional<int> transparent_index(png_structp png, png_infop info) {
    png_bytep alphas = nullptr;
    int count = 0;
    if (png_get_tRNS(png, info, &alphas, &count, nullptr) == 0 || alphas == nullptr) return std::nullopt;
    std::optional<int> found;
    for (int i = 0; i < count; ++i) {
        if (alphas[i] == 255) continue;
        if (alphas[i] != 0 || found) return std::nullopt;
        found = i;
    }
    return found;
}

std::string palette_of(png_structp png, png_infop info) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0) return {};
    std::string triples;
    for (int i = 0; i < count; ++i)
        triples += {static_cast<char>(colours[i].red), static_cast<char>(colours[i].green),
                    static_cast<char>(colours[i].blue)};
    return triples;
}

}  // namespace

PdfImageRead pdf_read_png(std::string_view data) {
    if (png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, std::min<size_t>(data.size(), 8)) != 0)
        return PdfImageRead::refused("not a PNG file");
    PngInput input{.data = data};
    const ReadStructs structs(input);
    if (structs.info == nullptr) return PdfImageRead::refused("libpng cannot start");
    png_set_read_fn(structs.png, &input, read_input);
    png_set_user_limits(structs.png, most_side, most_side);
    const auto failed = [&] {
        return PdfImageRead::refused(std::string("the PNG file is damaged: ") + input.message);
    };

    PngHeader header;
    if (!read_header(structs.png, structs.info, header)) return failed();
    const std::uint64_t packed_row =
        (std::uint64_t{header.width} * samples_of(header.colour_type) * header.bit_depth + 7) / 8;
    if (packed_row * header.height > most_inflation * data.size())
        return PdfImageRead::refused("the PNG file is too short for its size");
    const size_t row_bytes = png_get_rowbytes(structs.png, structs.info);
    if (std::uint64_t{row_bytes} * header.height > pdf_most_image_bytes)
        return PdfImageRead::refused("the PNG image is too large");

    PdfImage image;
    image.width = header.width;
    image.height = header.height;
    image.bits = png_get_bit_depth(structs.png, structs.info);
    image.components = png_get_channels(structs.png, structs.info);
    if (header.colour_type == PNG_COLOR_TYPE_PALETTE) {
        image.palette = palette_of(structs.png, structs.info);
        if (image.palette.empty()) return PdfImageRead::refused("the PNG file has no palette");
        image.colour_key = transparent_index(structs.png, structs.info);
    }
    image.data.resize(row_bytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image.data.data()) + y * row_bytes;
    if (!read_rows(structs.png, rows.data())) return failed();

    png_uint_32 x_density = 0, y_density = 0;
    int unit = 0;
    if (png_get_pHYs(structs.png, structs.info, &x_density, &y_density, &unit) != 0 &&
        unit == PNG_RESOLUTION_METER) {
        image.resx = static_cast<float>(x_density * metres_per_inch);
        image.resy = static_cast<float>(y_density * metres_per_inch);
    }
    return image;
}

}  // namespace kiv
