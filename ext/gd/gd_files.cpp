/*
 * Turns GD and GD2 bytes into libgd images, and palette images back into bytes. A reader moves one
 * Fields cursor through header, colours and pixels in that order, since each step starts where the
 * one before it stopped. The image is made between header and colours, because read_colours fills
 * its palette and compares its trueColor flag with the file. A failed step gives null, and
 * GdImagePointer frees what was made so far. The writers collect their bytes in a Writer; for GD2
 * the chunk index is first written as zeros and filled in as the chunks are packed.
 */
#include "ext/gd/gd_files.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "ext/gd/declared_size.h"
#include "ext/gd/palette_conversion.h"

namespace kiv {
namespace {

constexpr int gd2x_palette_mark = 65535;
constexpr int gd2x_full_colour_mark = 65534;
constexpr int gd1_no_transparent = 257;
// The length is given because the text ends in a NUL that counts: built from the bare literal, the
// view would stop after three characters.
constexpr std::string_view gd2_signature("gd2\0", 4);
constexpr int gd2_version = 2;
constexpr int gd2_chunk_side = 128;  // what libgd writes when asked for its default
constexpr int smallest_chunk_side = 64;
constexpr int largest_chunk_side = 4096;

// The order matters: read_gd2_header tests the range from raw to full_colour_compressed, and takes
// everything from full_colour_raw up as full colour.
enum Gd2Format { raw = 1, compressed = 2, full_colour_raw = 3, full_colour_compressed = 4 };

// A cursor over the file. Reads past the end fail, and leave the cursor at the end, so that when a field
// could be read, so could every one before it.
class Fields {
public:
    // Clamping the start keeps at_ within the data, so the subtractions in unsigned_field and left
    // cannot wrap.
    explicit Fields(std::string_view data, size_t at = 0) : data_(data), at_(std::min(at, data.size())) {}

    // Big-endian, for lengths up to 4: the bytes 01 02 give 1 << 8 | 2 = 258. The 64-bit result
    // keeps a four-byte value above the int range positive.
    std::optional<std::int64_t> unsigned_field(int length) {
        if (static_cast<size_t>(length) > data_.size() - at_) {
            at_ = data_.size();
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < length; ++i) value = value << 8 | static_cast<unsigned char>(data_[at_++]);
        return value;
    }

    std::optional<std::int64_t> byte() { return unsigned_field(1); }
    std::optional<std::int64_t> word() { return unsigned_field(2); }

    // Reads the same four bytes as a signed number, so FF FF FF FF becomes -1, which as a
    // transparent colour means none.
    std::optional<std::int64_t> int32() {
        const auto value = unsigned_field(4);
        if (!value) return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
    }

    // A pixel of a raw layout; a file cut short gives 0 for the rest, as libgd's reader does.
    int pixel(bool full_colour) { return static_cast<int>((full_colour ? int32() : byte()).value_or(0)); }

    // The cursor moves only on a match.
    bool starts_with(std::string_view text) {
        if (!data_.substr(at_).starts_with(text)) return false;
        at_ += text.size();
        return true;
    }

    size_t position() const { return at_; }
    size_t left() const { return data_.size() - at_; }
    std::string_view data() const { return data_; }

private:
    // A view, not a copy: the bytes must outlive the cursor.
    std::string_view data_;
    size_t at_;
};

// Through libgd, so that the image's clip and bookkeeping are its own.
GdImagePointer new_image(std::int64_t width, std::int64_t height, bool full_colour) {
    // The size is tested while still 64-bit, before the casts narrow it to int.
    if (!kiv_gd_size_is_readable(width, height)) return nullptr;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    return GdImagePointer(full_colour ? gdImageCreateTrueColor(w, h) : gdImageCreate(w, h));
}

// The colour count, the transparent colour and the palette, in the 2.x or the 1.x layout. A transparent index
// outside the palette means none.
bool read_colours(Fields& fields, gdImage& image, bool gd2x) {
    // Starts at 0 because a full-colour 2.x file has no colour count; left empty, it would fail
    // the test below.
    std::optional<std::int64_t> total = 0;
    std::optional<std::int64_t> transparent;
    if (gd2x) {
        // The flag byte must agree with the kind of image already made from the mark or the
        // format. A missing byte compares unequal and fails too.
        if (fields.byte() != std::int64_t{image.trueColor}) return false;
        if (!image.trueColor) total = fields.word();
        transparent = fields.int32();
    } else {
        total = fields.byte();
        transparent = fields.word();
        if (transparent == gd1_no_transparent) transparent = -1;
    }
    if (!total || !transparent || *total > gdMaxColors) return false;
    if (image.trueColor) {
        // In full colour this is a packed colour and not a palette index, so the palette range
        // does not apply.
        image.transparent = static_cast<int>(*transparent);
        return true;
    }
    image.colorsTotal = static_cast<int>(*total);
    image.transparent = *transparent >= 0 && *transparent < gdMaxColors ? static_cast<int>(*transparent) : -1;
    // The file holds all 256 entries however few are in use, so all must be read for the cursor to
    // reach the pixels.
    for (int i = 0; i < gdMaxColors; ++i) {
        const auto red = fields.byte(), green = fields.byte(), blue = fields.byte();
        const auto alpha = gd2x ? fields.byte() : std::optional<std::int64_t>(gdAlphaOpaque);
        if (!red || !green || !blue || !alpha) return false;
        image.red[i] = static_cast<int>(*red);
        image.green[i] = static_cast<int>(*green);
        image.blue[i] = static_cast<int>(*blue);
        // Alpha is a whole byte in the file but ends at gdAlphaMax (127) in libgd, so 200 becomes
        // 127.
        image.alpha[i] = static_cast<int>(std::min<std::int64_t>(*alpha, gdAlphaMax));
        // libgd hands out entries marked open when a colour is allocated, so those past the count
        // are free.
        image.open[i] = i >= image.colorsTotal;
    }
    return true;
}

// Tests no bounds: callers keep x and y inside the image. Which pixel array exists depends on
// trueColor.
void set_pixel(gdImage& image, std::int64_t x, std::int64_t y, int value) {
    if (image.trueColor) {
        image.tpixels[y][x] = value;
    } else {
        image.pixels[y][x] = static_cast<unsigned char>(value);
    }
}

// The index is filled only for the compressed formats and runs row by row, chunks_across entries
// to a row.
struct Gd2Header {
    bool gd2x = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t chunk_side = 0;
    bool full_colour = false;
    bool is_compressed = false;
    std::int64_t chunks_across = 0;
    std::int64_t chunks_down = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> chunk_index;  // offset and size of each, checked
};

std::optional<Gd2Header> read_gd2_header(Fields& fields) {
    if (!fields.starts_with(gd2_signature)) return std::nullopt;
    const auto version = fields.word(), width = fields.word(), height = fields.word();
    const auto chunk_side = fields.word(), format = fields.word();
    const auto across = fields.word(), down = fields.word();
    // A failed read makes the later ones fail, so the last field being present proves the rest,
    // and they can be dereferenced unchecked.
    if (!down || (version != 1 && version != 2)) return std::nullopt;
    if (*chunk_side < smallest_chunk_side || *chunk_side > largest_chunk_side) return std::nullopt;
    if (*format < raw || *format > full_colour_compressed) return std::nullopt;
    Gd2Header header{.gd2x = version == 2,
                     .width = *width,
                     .height = *height,
                     .chunk_side = *chunk_side,
                     .full_colour = *format >= full_colour_raw,
                     .is_compressed = *format == compressed || *format == full_colour_compressed,
                     .chunks_across = *across,
                     .chunks_down = *down};
    if (header.is_compressed) {
        constexpr size_t index_entry = 8;
        const auto count = static_cast<size_t>(*across * *down);
        // Tested before reserve, so a header cannot ask for more entries than the file has bytes
        // for: 800 bytes left allow at most 100. It also means the reads in the loop cannot fail.
        if (count > fields.left() / index_entry) return std::nullopt;
        header.chunk_index.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const auto offset = fields.int32(), size = fields.int32();
            // The sum is 64-bit and cannot overflow. Checking it here lets read_chunks cut out a
            // chunk without testing again.
            if (*offset < 0 || *size < 0 || static_cast<size_t>(*offset + *size) > fields.data().size())
                return std::nullopt;
            header.chunk_index.emplace_back(*offset, *size);
        }
    }
    return header;
}

// A chunk of a compressed layout must inflate to exactly the pixels that it covers.
std::optional<std::string> inflate_chunk(std::string_view packed, size_t length) {
    // The buffer is exactly the expected size: longer data makes uncompress fail, and shorter data
    // shows in the inflated length.
    std::string bytes(length, '\0');
    uLongf inflated = length;
    const int status = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &inflated,
                                  reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    if (status != Z_OK || inflated != length) return std::nullopt;
    return bytes;
}

// Copies the chunks that meet `part` into `image`, whose (0, 0) is the part's corner. Chunks beyond the
// file's image hold no pixels, so they are not visited, however many the header counts.
bool read_chunks(Fields& fields, const Gd2Header& header, const Gd2Rectangle& part, gdImage& image,
                 bool whole_image) {
    const std::int64_t side = header.chunk_side;
    // Rounds up to whole chunks: width 200 with side 128 gives (200 + 127) / 128 = 2, so the last
    // chunk is number 1.
    const std::int64_t last_across = std::min(header.chunks_across, (header.width + side - 1) / side) - 1;
    const std::int64_t last_down = std::min(header.chunks_down, (header.height + side - 1) / side) - 1;
    const std::int64_t first_x = std::max<std::int64_t>(part.x / side, 0);
    const std::int64_t first_y = std::max<std::int64_t>(part.y / side, 0);
    // A part that ends on a chunk boundary also reaches the next chunk, if there is one; the
    // inside test below drops its pixels.
    const std::int64_t end_x = std::min((part.x + part.width) / side, last_across);
    const std::int64_t end_y = std::min((part.y + part.height) / side, last_down);
    // The cursor must already be past the colours, since raw chunks are found relative to this
    // point.
    const size_t data_start = fields.position();
    const int bytes_per_pixel = header.full_colour ? 4 : 1;
    for (std::int64_t cy = first_y; cy <= end_y; ++cy) {
        // Chunks at the right and lower edges are cut to the image, not padded: at height 200 the
        // second row of chunks is 72 high.
        const std::int64_t y_low = cy * side, y_high = std::min(y_low + side, header.height);
        for (std::int64_t cx = first_x; cx <= end_x; ++cx) {
            const std::int64_t x_low = cx * side, x_high = std::min(x_low + side, header.width);
            const auto pixel_count = static_cast<size_t>((x_high - x_low) * (y_high - y_low));
            std::string inflated;
            Fields chunk_fields(inflated);
            Fields* pixels = &fields;
            if (header.is_compressed) {
                // Uses the header's own count across, not the clipped one, because the index has
                // entries for surplus chunks too.
                const auto [offset, size] = header.chunk_index[cx + cy * header.chunks_across];
                std::optional<std::string> chunk =
                    inflate_chunk(fields.data().substr(offset, size), pixel_count * bytes_per_pixel);
                if (!chunk) return false;
                inflated = std::move(*chunk);
                // Made anew after the move, because the earlier cursor still views the empty
                // string.
                chunk_fields = Fields(inflated);
                pixels = &chunk_fields;
            } else if (!whole_image) {
                // libgd's reader finds a chunk of the raw layout by the sizes of the chunks before it.
                const std::int64_t at =
                    (cy * side * header.width + cx * side * (y_high - y_low)) * bytes_per_pixel;
                // Full chunk rows above come first, then the chunks to the left at this row's
                // height. For a 200 × 200 palette image with side 128, chunk (1, 1) starts at 128
                // · 200 + 128 · 72 = 34816. A whole image needs no jump, as its chunks are read in
                // file order.
                fields = Fields(fields.data(), data_start + at);
            }
            for (std::int64_t y = y_low; y < y_high; ++y) {
                for (std::int64_t x = x_low; x < x_high; ++x) {
                    // Read before the inside test, so that the cursor also passes the pixels that
                    // are not wanted.
                    const int value = pixels->pixel(header.full_colour);
                    const bool inside =
                        x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
                    if (inside) set_pixel(image, x - part.x, y - part.y, value);
                }
            }
        }
    }
    return true;
}

// libgd's big-endian fields.
class Writer {
public:
    void word(int value) { field(value, 2); }
    void int32(int value) { field(value, 4); }
    void byte(int value) { bytes_.push_back(static_cast<char>(value)); }
    void append(std::string_view bytes) { bytes_.append(bytes); }
    // Overwrites four bytes that must already be there; it does not extend the output.
    void put_int32_at(size_t at, int value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (24 - 8 * i));
    }
    // Also the offset at which the next byte will land, which the chunk index relies on.
    size_t size() const { return bytes_.size(); }
    std::string take() { return std::move(bytes_); }

private:
    // Highest byte first: 300 as a word is 01 2C. The unsigned cast makes -1 come out as FF bytes.
    void field(int value, int length) {
        for (int i = length - 1; i >= 0; --i)
            byte(static_cast<int>(static_cast<std::uint32_t>(value) >> (8 * i)));
    }

    std::string bytes_;
};

// Writes the palette form of the 2.x colours, unused entries included, so the block is always 1 +
// 2 + 4 + 4 · 256 = 1031 bytes.
void write_colours(Writer& out, const gdImage& image) {
    out.byte(0);
    out.word(image.colorsTotal);
    out.int32(image.transparent);
    for (int i = 0; i < gdMaxColors; ++i) {
        out.byte(image.red[i]);
        out.byte(image.green[i]);
        out.byte(image.blue[i]);
        out.byte(image.alpha[i]);
    }
}

}  // namespace

GdImagePointer kiv_gd_read_gd(std::string_view data) {
    Fields fields(data);
    auto width = fields.word();
    const bool gd2x = width == gd2x_palette_mark || width == gd2x_full_colour_mark;
    const bool full_colour = width == gd2x_full_colour_mark;
    if (gd2x) width = fields.word();
    const auto height = fields.word();
    // Height is read last, so its presence also vouches for the width.
    if (!height) return nullptr;
    // The layout has no room for compression, so a file too short for its size is refused before the image is
    // allocated.
    const size_t colours_size = !gd2x         ? 1 + 2 + 3 * gdMaxColors
                                : full_colour ? 1 + 4
                                              : 1 + 2 + 4 + 4 * gdMaxColors;
    const size_t pixel_size = full_colour ? 4 : 1;
    // The first test keeps the subtraction from wrapping. A 10 × 10 palette image in the 2.x
    // layout needs 1031 + 100 bytes here.
    if (fields.left() < colours_size ||
        static_cast<size_t>(*width * *height) > (fields.left() - colours_size) / pixel_size)
        return nullptr;
    GdImagePointer image = new_image(*width, *height, full_colour);
    if (!image || !read_colours(fields, *image, gd2x)) return nullptr;
    for (int y = 0; y < image->sy; ++y) {
        for (int x = 0; x < image->sx; ++x) set_pixel(*image, x, y, fields.pixel(full_colour));
    }
    return kiv_gd_palette_image(std::move(image));
}

// Raw chunks are read straight through, so the cursor must stand just after the colours when
// read_chunks begins.
GdImagePointer kiv_gd_read_gd2(std::string_view data) {
    Fields fields(data);
    const std::optional<Gd2Header> header = read_gd2_header(fields);
    if (!header) return nullptr;
    GdImagePointer image = new_image(header->width, header->height, header->full_colour);
    if (!image || !read_colours(fields, *image, header->gd2x)) return nullptr;
    const Gd2Rectangle whole{0, 0, header->width, header->height};
    if (!read_chunks(fields, *header, whole, *image, true)) return nullptr;
    return kiv_gd_palette_image(std::move(image));
}

// The image takes its size from the part and not from the file. The colours are still read in
// full, both for the palette and to find where the chunks start.
GdImagePointer kiv_gd_read_gd2_part(std::string_view data, const Gd2Rectangle& part) {
    if (part.width <= 0 || part.height <= 0) return nullptr;
    Fields fields(data);
    const std::optional<Gd2Header> header = read_gd2_header(fields);
    if (!header) return nullptr;
    GdImagePointer image = new_image(part.width, part.height, header->full_colour);
    if (!image || !read_colours(fields, *image, header->gd2x)) return nullptr;
    if (!read_chunks(fields, *header, part, *image, false)) return nullptr;
    return kiv_gd_palette_image(std::move(image));
}

// Needs a palette image, as it copies the rows of `pixels` as they are. A 10 × 10 image takes 6 +
// 1031 + 100 = 1137 bytes.
std::string kiv_gd_write_gd(const gdImage& image) {
    Writer out;
    out.word(gd2x_palette_mark);
    out.word(image.sx);
    out.word(image.sy);
    write_colours(out, image);
    for (int y = 0; y < image.sy; ++y)
        out.append({reinterpret_cast<const char*>(image.pixels[y]), static_cast<size_t>(image.sx)});
    return out.take();
}

// Compressed, in chunks of libgd's default side, each packed as libgd packs it.
std::string kiv_gd_write_gd2(const gdImage& image) {
    const int side = gd2_chunk_side;
    // Rounded up, so a width of 300 gives (300 + 127) / 128 = 3 chunks, the last 44 wide.
    const int across = (image.sx + side - 1) / side, down = (image.sy + side - 1) / side;
    Writer out;
    out.append(gd2_signature);
    for (const int field : {gd2_version, image.sx, image.sy, side, int{compressed}, across, down})
        out.word(field);
    const size_t index_at = out.size();
    // Holds the place of an offset and a size for each chunk, which are known only once it is
    // packed.
    for (int i = 0; i < 2 * across * down; ++i) out.int32(0);
    write_colours(out, image);
    std::string chunk;
    // Sized for a full chunk and reused; chunks at the edges are smaller and fit as well.
    std::string packed(compressBound(side * side), '\0');
    size_t entry = index_at;
    for (int cy = 0; cy < down; ++cy) {
        for (int cx = 0; cx < across; ++cx) {
            chunk.clear();
            const int x_low = cx * side, x_high = std::min(x_low + side, image.sx);
            for (int y = cy * side; y < std::min(cy * side + side, image.sy); ++y)
                chunk.append(reinterpret_cast<const char*>(image.pixels[y] + x_low), x_high - x_low);
            // compress reads this as the room available and overwrites it with the packed size, so
            // it is set again for each chunk.
            uLongf length = packed.size();
            // With room for the bound, only a lack of memory can fail.
            if (compress(reinterpret_cast<Bytef*>(packed.data()), &length,
                         reinterpret_cast<const Bytef*>(chunk.data()), chunk.size()) != Z_OK)
                throw std::bad_alloc();
            // Must come before the append, while size() is still the offset where this chunk will
            // begin.
            out.put_int32_at(entry, static_cast<int>(out.size()));
            out.put_int32_at(entry + 4, static_cast<int>(length));
            entry += 8;
            out.append({packed.data(), length});
        }
    }
    return out.take();
}

}  // namespace kiv
