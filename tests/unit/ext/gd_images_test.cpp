// The gd module's own readers and converters against what libgd itself writes and computes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/module/library_handle.h"
#include "ext/gd/declared_size.h"
#include "ext/gd/gd_files.h"
#include "ext/gd/palette_conversion.h"
#include "ext/gd/wbmp_file.h"
#include "ext/standard/images/gif_frames.h"
#include "ext/standard/images/png_chunks.h"

namespace kiv {
namespace {

// Returns the image as one of libgd's in-memory writers produces it. The default branch stands for
// WBMP, where the last argument makes palette index 1 the foreground, so callers need an image
// whose index 1 is the drawn colour.
std::string encoded(gdImagePtr image, ImageFormat format) {
    int size = 0;
    void* bytes = nullptr;
    switch (format) {
        case ImageFormat::gif: bytes = gdImageGifPtr(image, &size); break;
        case ImageFormat::png: bytes = gdImagePngPtr(image, &size); break;
        case ImageFormat::jpeg: bytes = gdImageJpegPtr(image, &size, 90); break;
        default: bytes = gdImageWBMPPtr(image, &size, 1); break;
    }
    // The writer's buffer comes from libgd's allocator and must go back through gdFree. The handle
    // outlives the construction of the returned string, so the bytes are copied out before they
    // are freed.
    const LibraryHandle<void, gdFree> owned(bytes);
    return {static_cast<const char*>(bytes), static_cast<size_t>(size)};
}

// New palette pixels start at index 0, so the first colour allocated is the background and the
// second, index 1, marks the centre. At 1 × 1 the centre is (0, 0) and the image is all
// foreground.
GdImagePointer two_colour_image(int width, int height) {
    GdImagePointer image(gdImageCreate(width, height));
    gdImageColorAllocate(image.get(), 200, 10, 10);
    gdImageColorAllocate(image.get(), 0, 0, 0);
    gdImageSetPixel(image.get(), width / 2, height / 2, 1);
    return image;
}

TEST(GdDeclaredSize, ReadsTheSizeOfWhatLibgdWrites) {
    for (const ImageFormat format :
         {ImageFormat::gif, ImageFormat::png, ImageFormat::jpeg, ImageFormat::wbmp}) {
        // The sizes take both field lengths of WBMP, which stores seven bits a byte: 7 fits in
        // one, while 300 = 2 × 128 + 44 is written as 0x82 0x2c. Swapped pairs do not show a
        // swapped width and height, since only the product is compared.
        for (const auto& [width, height] : {std::pair{1, 1}, {300, 7}, {7, 300}, {1025, 513}}) {
            for (const bool interlaced_and_transparent : {false, true}) {
                const GdImagePointer image = two_colour_image(width, height);
                if (interlaced_and_transparent) {
                    // Interlacing turns the JPEG progressive, which changes its frame marker.
                    // Transparency puts a graphic control extension before the GIF frame and an
                    // extra chunk into the PNG.
                    gdImageInterlace(image.get(), 1);
                    gdImageColorTransparent(image.get(), 0);
                }
                const std::string bytes = encoded(image.get(), format);
                EXPECT_EQ(kiv_gd_declared_pixels(format, bytes), std::uint64_t(width) * height)
                    << static_cast<int>(format) << " " << width << "×" << height;
                // A header cut off early is not refused here, whatever the format. The cut stays
                // below the full size, so the five bytes of a 1 × 1 WBMP are tried at lengths 0 to
                // 4.
                for (size_t cut = 0; cut < std::min<size_t>(bytes.size(), 12); ++cut)
                    EXPECT_FALSE(kiv_gd_is_refused_unread(format, bytes.substr(0, cut)));
            }
        }
    }
}

// Headers of a few dozen bytes that declare images of gigabytes.
TEST(GdDeclaredSize, RefusesHugeHeadersWhateverComesBeforeTheFrame) {
    using namespace std::literals;
    // The screen claims 65535 × 65535, but the frame after the two-colour table, the graphic
    // control and a stray "?" is 65535 × 32767. The expected product therefore shows that the
    // frame is what counts. The s suffix keeps the embedded zero bytes.
    const std::string gif = "GIF89a\xff\xff\xff\xff\x80\0\0"s + std::string(6, '\0') + "!\xf9\4\1\0\0\0\0"s +
                            "?" + ",\0\0\0\0\xff\xff\xff\x7f\0"s;
    EXPECT_EQ(kiv_gd_declared_pixels(ImageFormat::gif, gif), 65535u * 32767u);
    // 0x4e20 is 20000, so eight-bit RGB would need 1.2 GB. The 29 bytes are the signature (8), the
    // chunk's length and type (8) and its data (13), with no checksum after them.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x02\0\0\0", 29);
    EXPECT_TRUE(kiv_gd_is_refused_unread(ImageFormat::png, png));
    // The first segment's length of 4 includes its own two bytes, leaving "xx" to skip. The
    // doubled 0xff before 0xc2 is a fill byte that may precede a marker. Both sides are 0xfff0 =
    // 65520, and their product still fits in 32 unsigned bits.
    const std::string jpeg("\xff\xd8\xff\xe0\0\4xx\xff\xff\xc2\0\x0b\x08\xff\xf0\xff\xf0\x01\x01\x11\0", 22);
    EXPECT_EQ(kiv_gd_declared_pixels(ImageFormat::jpeg, jpeg), 65520u * 65520u);
    // The header field after the type runs on through 0x80 to 0x00 and has to be skipped. Width is
    // then 7 × 16384 + 127 × 128 + 127 = 0x1ffff, and height 2 × 128 = 0x100.
    EXPECT_EQ(kiv_gd_declared_pixels(ImageFormat::wbmp, std::string("\0\x80\0\x87\xff\x7f\x82\0", 8)),
              0x1ffffu * 0x100u);
    // The five width bytes give 15 × 2^28 plus 28 set bits, 0xffffffff, which is -1 in a 32-bit
    // int.
    EXPECT_EQ(kiv_gd_declared_pixels(ImageFormat::wbmp, std::string("\0\0\x8f\xff\xff\xff\x7f\x01", 8)),
              std::nullopt);  // a negative width in the reader's arithmetic
}

// Extensions put before the image, some hiding a descriptor of another size in their blocks: the size is the
// one that libgd reads.
TEST(GifFrames, FindTheImageThatLibgdReads) {
    using namespace std::literals;
    // The length byte 0x0b covers the eleven bytes after it, so a reader that steps from block to
    // block passes over the descriptor, while one that searches for a comma would take it as the
    // image.
    const std::string hidden = "\x0b,\0\0\0\0\0\x40\0\x31\0\0"s;  // a block holding a 16384 x 12544 frame
    const std::string extensions[] = {
        "",
        "!\xf9\0"s + hidden + "\0"s,  // a graphic control's first block is read even when empty
        "!\xf9\4\1\0\0\0\0"s,         // and a second ends it
        "!\xfe\0;"s,         // any other extension ends at its first empty block, here before the end
        "!\xfe\3abc\0xyz"s,  // bytes that start nothing are passed over
        "!\x01"s + hidden +
            "\x02"
            "ab\0"s,
    };
    for (const std::string& extension : extensions) {
        const GdImagePointer image = two_colour_image(37, 11);
        std::string bytes = encoded(image.get(), ImageFormat::gif);
        const unsigned flags = static_cast<unsigned char>(bytes[10]);
        // The extension goes right behind the 13 header bytes and the global colour table, if bit
        // 7 of the flags says there is one. The table has 2 << (flags & 7) entries of three bytes:
        // with low bits 0 that is 6 bytes, and the insertion is at 19.
        bytes.insert(13 + ((flags & 0x80) != 0 ? 3 * (2u << (flags & 7)) : 0), extension);
        const GdImagePointer read(gdImageCreateFromGifPtr(static_cast<int>(bytes.size()), bytes.data()));
        const std::optional<GifFrameSize> size = kiv_gif_first_frame_size(bytes);
        // Where libgd itself rejects the altered file, the scanner must find no frame either, so
        // the test does not fix in advance which extensions are readable.
        if (!read) {
            EXPECT_FALSE(size.has_value()) << extension;
            continue;
        }
        ASSERT_TRUE(size.has_value()) << extension;
        EXPECT_EQ(size->width, static_cast<std::uint32_t>(read->sx)) << extension;
        EXPECT_EQ(size->height, static_cast<std::uint32_t>(read->sy)) << extension;
    }
}

// A chunk that claims more than the file holds is refused before libpng makes room for it, unless it comes
// after the end, which is never read.
TEST(PngChunks, FitInTheFileUpToItsEnd) {
    using namespace std::literals;
    const GdImagePointer image = two_colour_image(30, 20);
    const std::string png = encoded(image.get(), ImageFormat::png);
    const std::string claim = "\x13\x0a\x77\x72tEXtdate"s;  // 319 MB of text
    EXPECT_TRUE(kiv_png_chunks_fit(png));
    EXPECT_TRUE(kiv_png_chunks_fit(png + claim));
    // The last 12 bytes are the end chunk: length, type and checksum of four bytes each, with no
    // data. Its absence alone is no reason to refuse.
    EXPECT_TRUE(kiv_png_chunks_fit(png.substr(0, png.size() - 12)));  // it ends between chunks
    // The signature's 8 bytes and the header chunk's 25 (4 + 4 + 13 + 4) make 33.
    const std::string early = png.substr(0, 33) + claim;              // after the header
    EXPECT_FALSE(kiv_png_chunks_fit(early));
    // At 30 × 20 the declared size is small, so this refusal comes from the chunk's claim.
    EXPECT_TRUE(kiv_gd_is_refused_unread(ImageFormat::png, early));
}

// Random headers and pixels, whole, cut short and with bytes to spare: the same images as libgd's reader.
TEST(GdWbmp, ReadsWhatTheLibraryReads) {
    // The fixed seed gives the same sequence on each run, so a trial number in a failure can be
    // reproduced.
    std::mt19937 random(11);
    const auto byte = [&] { return static_cast<char>(random() & 0xff); };
    for (int trial = 0; trial < 3000; ++trial) {
        // A first byte of 1 in every fiftieth trial names another WBMP type, so that both readers'
        // answers to it are compared too.
        std::string data(1, trial % 50 == 0 ? '\1' : '\0');
        for (int extension = random() % 3; extension > 0; --extension)
            data += static_cast<char>(0x80 | byte());
        data += static_cast<char>(byte() & 0x7f);
        const int width = 1 + static_cast<int>(random() % 40), height = 1 + static_cast<int>(random() % 20);
        for (const int side : {width, height}) {
            if (side >= 0x80) data += static_cast<char>(0x80 | side >> 7);
            data += static_cast<char>(side & 0x7f);
        }
        // Rows are padded to whole bytes, so 9 × 2 pixels take 4 bytes and the length falls in 0
        // to 7: mostly short, at times exact, at most three bytes over.
        const int length = static_cast<int>(random() % ((width + 7) / 8 * height + 4));
        for (int i = 0; i < length; ++i) data += byte();
        const GdImagePointer ours = kiv_gd_read_wbmp(data);
        const GdImagePointer theirs(gdImageCreateFromWBMPPtr(static_cast<int>(data.size()), data.data()));
        // Both readers must accept or both refuse. The check has to be fatal because the code
        // below dereferences the two pointers after testing only one.
        ASSERT_EQ(ours == nullptr, theirs == nullptr) << trial;
        if (!ours) continue;
        ASSERT_EQ(ours->sx, theirs->sx);
        ASSERT_EQ(ours->sy, theirs->sy);
        ASSERT_EQ(ours->colorsTotal, theirs->colorsTotal);
        for (int y = 0; y < ours->sy; ++y) {
            for (int x = 0; x < ours->sx; ++x) ASSERT_EQ(ours->pixels[y][x], theirs->pixels[y][x]) << trial;
        }
    }
}

// Random palette images on both sides of the chunk size, through the GD and GD2 writers and readers.
TEST(GdFiles, WhatIsWrittenReadsBackAndRectanglesMatchThePixels) {
    std::mt19937 random(7);
    for (const auto& [width, height] : {std::pair{1, 1}, {127, 3}, {128, 128}, {129, 257}, {300, 130}}) {
        GdImagePointer image(gdImageCreate(width, height));
        // The palette is filled completely so that each random pixel byte is a valid index. The
        // order in which the arguments draw their random numbers is unspecified, so palettes may
        // differ between compilers; no expectation depends on them.
        for (int i = 0; i < gdMaxColors; ++i)
            gdImageColorAllocateAlpha(image.get(), random() % 256, random() % 256, random() % 256,
                                      random() % 128);
        // Set in the struct directly, which leaves the palette's random alpha values alone.
        image->transparent = static_cast<int>(random() % 256);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image->pixels[y][x] = static_cast<unsigned char>(random());
        const std::string gd = kiv_gd_write_gd(*image);
        const std::string gd2 = kiv_gd_write_gd2(*image);
        for (const GdImagePointer& read : {kiv_gd_read_gd(gd), kiv_gd_read_gd2(gd2)}) {
            ASSERT_TRUE(read);
            // Writing both results as GD again compares size, palette, transparent index and
            // pixels in one step.
            EXPECT_EQ(kiv_gd_write_gd(*read), gd) << width << "×" << height;
        }
        const auto below = [&](int limit) { return static_cast<std::int64_t>(random() % limit); };
        for (int trial = 0; trial < 20; ++trial) {
            // The corner runs from -20 to 19 past the far edge and the sides from 1 to 200, so a
            // rectangle can hang over any edge or miss the image altogether. It must still yield
            // an image, with index 0 outside the source.
            const Gd2Rectangle part{below(width + 40) - 20, below(height + 40) - 20, 1 + below(200),
                                    1 + below(200)};
            const GdImagePointer read = kiv_gd_read_gd2_part(gd2, part);
            ASSERT_TRUE(read);
            ASSERT_EQ(read->sx, part.width);
            for (int y = 0; y < read->sy; ++y) {
                for (int x = 0; x < read->sx; ++x) {
                    const std::int64_t sx = part.x + x, sy = part.y + y;
                    const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
                    ASSERT_EQ(read->pixels[y][x], inside ? image->pixels[sy][sx] : 0) << x << "," << y;
                }
            }
        }
    }
}

// Green differs by row and red takes the remainder's multiples of 7, so 3 gives reds 0, 7 and 14
// in each of 40 rows, 120 colours. With 1600 no two pixels are alike, since 7 has no factor in
// common with 256.
GdImagePointer full_colour_image(int colours) {
    GdImagePointer image(gdImageCreateTrueColor(40, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image->tpixels[y][x] = gdTrueColor((x + 40 * y) % colours * 7 % 256, y * 6, 255);
    return image;
}

TEST(GdPaletteConversion, KeepsFewColoursExactlyAndQuantisesMoreAsLibgdDoes) {
    const GdImagePointer few = kiv_gd_palette_image(full_colour_image(3));
    ASSERT_TRUE(few && !few->trueColor);
    EXPECT_EQ(few->colorsTotal, 3 * 40);
    // Built afresh, as the first image was handed over to the converter.
    const GdImagePointer source = full_colour_image(3);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int colour = source->tpixels[y][x], index = few->pixels[y][x];
            EXPECT_EQ(gdTrueColor(few->red[index], few->green[index], few->blue[index]), colour);
        }
    }
    const GdImagePointer many = kiv_gd_palette_image(full_colour_image(1600));
    const GdImagePointer reference = full_colour_image(1600);
    // Converts the reference in place, with dithering on and up to 256 colours. Equal GD files
    // then mean the same palette order as well as the same pixels.
    ASSERT_TRUE(gdImageTrueColorToPalette(reference.get(), 1, gdMaxColors));
    ASSERT_EQ(many->colorsTotal, reference->colorsTotal);
    EXPECT_EQ(kiv_gd_write_gd(*many), kiv_gd_write_gd(*reference));
}

}  // namespace
}  // namespace kiv
