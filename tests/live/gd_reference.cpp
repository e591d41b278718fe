// The picture that test_gd_picture.py has Apache draw, built again by libgd's own calls, against what Apache
// wrote in each format (the files of the folder in KIV_GD_PICTURES).
//
// Where the module does the work itself because libgd's routine is unsound (dashed lines, fills of narrow
// images, fills to a border, the transparent colour, copies that leave the destination), the expected pixels
// are set here one by one.
#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/module/library_handle.h"
#include "ext/gd/gd_files.h"
#include "ext/gd/image.h"

namespace kiv {
namespace {

std::string read_file(const std::string& name) {
    // A file that cannot be opened gives an empty string, not an error, so a missing picture shows
    // up only where its bytes are decoded or compared.
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The transparent colour as the module sets it: the old entry becomes opaque, the new one transparent.
void set_transparent(gdImage& image, int colour) {
    // The old entry is restored first, so setting the colour that is already transparent leaves it
    // transparent.
    if (image.transparent >= 0) image.alpha[image.transparent] = gdAlphaOpaque;
    image.alpha[colour] = gdAlphaTransparent;
    image.transparent = colour;
}

// One-pixel dashes along a line that runs straight or at 45°, counted from its end with the smaller x (or y):
// three steps on, then four off and four on.
void dashes(gdImage& image, int x, int y, int dx, int dy, int steps, int colour) {
    for (int k = 0; k <= steps; ++k) {
        // For k = 0 to 2 the quotient is 0 and pixels are set, for 3 to 6 it is 1 and they are
        // skipped, for 7 to 10 it is 2 and they are set again. With 10 steps that makes seven
        // pixels.
        if ((k + 1) / 4 % 2 == 0) gdImageSetPixel(&image, x + k * dx, y + k * dy, colour);
    }
}

// gdImageCopy of the whole source to (x, y), with only the pixels that land in the destination visited.
void clipped_copy(gdImage& destination, gdImage& source, int x, int y) {
    for (int v = 0; v < source.sy; ++v) {
        for (int u = 0; u < source.sx; ++u) {
            const int c = source.pixels[v][u];
            // Skipping comes before the colour is resolved, because resolving may add an entry to
            // the destination's palette. A colour that shows only outside the destination must not
            // add one, or the palettes would differ.
            if (c == source.transparent || !gdImageBoundsSafe(&destination, x + u, y + v)) continue;
            gdImageSetPixel(&destination, x + u, y + v,
                            gdImageColorResolveAlpha(&destination, source.red[c], source.green[c],
                                                     source.blue[c], source.alpha[c]));
        }
    }
}

// The component is scaled to 0..1, raised to the input gamma and then to the inverse of the output
// gamma, and rounded to the nearest integer. With gammas 1.0 and 2.2, 100 becomes 166.63 and so
// 167.
int gamma_corrected(int component, double input, double output) {
    return static_cast<int>(
        std::floor(std::pow(std::pow(component / 255.0, input), 1.0 / output) * 255.0 + 0.5));
}

// The lowest palette index whose red is 0, which imagewbmp takes as the foreground.
int wbmp_foreground(const gdImage& image) {
    // In the picture this is 3, the green (0, 150, 60), and not the black at 4. If no entry has
    // red 0 the result is colorsTotal, an index that no pixel should have.
    int index = 0;
    while (index < image.colorsTotal && image.red[index] != 0) ++index;
    return index;
}

using Image = GdImagePointer;

// A palette image starts with every pixel at index 0, so the first colour allocated in it becomes
// its background.
Image image(int width, int height) {
    return Image(gdImageCreate(width, height));
}

// libgd's text calls take a pointer to non-const bytes but only read them.
unsigned char* text(const char* s) {
    return reinterpret_cast<unsigned char*>(const_cast<char*>(s));
}

// The order of the calls matters as much as their arguments: palette entries are given out as
// colours are first needed, and expect_same_image compares indexes. Moving a call that may add a
// colour can change the indexes of all the later ones.
Image picture(const std::string& font_file) {
    Image owned = image(96, 64);
    gdImagePtr i = owned.get();
    const int white = gdImageColorAllocate(i, 255, 255, 255);
    const int red = gdImageColorAllocate(i, 220, 20, 30);
    const int blue = gdImageColorAllocate(i, 20, 40, 200);
    const int spare = gdImageColorAllocate(i, 1, 2, 3);
    // Freeing entry 3 leaves a hole that the next allocation fills, so green gets index 3 and
    // black, which is not in the palette yet, gets 4.
    gdImageColorDeallocate(i, spare);
    const int green = gdImageColorAllocate(i, 0, 150, 60);
    const int black = gdImageColorResolve(i, 0, 0, 0);
    const int grey = gdImageColorExact(i, 128, 128, 128) == -1 ? gdImageColorAllocate(i, 128, 128, 128) : -1;
    // Overwriting the entry changes the colour of index 5 in place; no new entry is made.
    i->red[grey] = 120;
    i->green[grey] = 130;
    i->blue[grey] = 140;
    // The blue of grey was just set to 140, so the difference is 0 and yellow is (250, 220, 0).
    // This has to follow the three assignments.
    const int yellow = gdImageColorAllocate(i, 250, 220, gdImageBlue(i, grey) - 140);
    gdImageInterlace(i, 1);

    gdImageRectangle(i, 24, 2, 40, 14, black);
    // These are the pixels strictly inside the black outline, which runs from 24 to 40 across and
    // from 2 to 14 down.
    for (int y = 3; y <= 13; ++y)
        for (int x = 25; x <= 39; ++x) gdImageSetPixel(i, x, y, yellow);
    gdImageFilledRectangle(i, 2, 2, 20, 14, red);
    gdImageSetPixel(i, 5, 5, white);
    // The fill turns the red that is connected to (10, 8) blue and leaves the white pixel at (5,
    // 5), which has another colour.
    gdImageFill(i, 10, 8, blue);
    gdImageLine(i, 0, 63, 95, 30, blue);
    dashes(*i, 0, 17, 1, 0, 95, green);
    dashes(*i, 44, 2, 0, 1, 38, black);
    dashes(*i, 50, 20, 1, 1, 10, red);
    gdImageArc(i, 70, 10, 30, 16, 0, 270, red);
    gdImageArc(i, 70, 10, 20, 10, -90, 45, blue);
    gdPoint triangle[] = {{2, 20}, {14, 20}, {8, 30}};
    gdImagePolygon(i, triangle, 3, black);
    gdPoint quadrilateral[] = {{16, 20}, {28, 22}, {22, 32}, {17, 28}};
    gdImageFilledPolygon(i, quadrilateral, 4, green);
    // Red (220, 20, 30) is the nearest entry, at a squared distance of 900 + 400 + 900 = 2200.
    gdImageSetPixel(i, 95, 0, gdImageColorClosest(i, 250, 0, 0));
    gdImageSetPixel(i, 94, 0, gdImageColorClosestHWB(i, 0, 0, 250));
    // (30, 8) lies inside the outline filled above, so this pixel becomes yellow.
    gdImageSetPixel(i, 92, 2, gdImageGetPixel(i, 30, 8));
    gdImageSetPixel(i, 93, 2, grey);
    // The pattern repeats every four pixels: two red, one blue, and one that keeps what was there.
    int style[] = {red, red, blue, gdTransparent};
    gdImageSetStyle(i, style, 4);
    gdImageLine(i, 0, 42, 40, 42, gdStyled);

    // The pen is a solid square of its only colour. libgd keeps a pointer to the brush, not a
    // copy, so the pen has to outlive the gdBrushed lines; setting it also resolves its colours in
    // the picture's palette.
    const Image pen = image(2, 2);
    gdImageColorAllocate(pen.get(), 200, 0, 200);
    gdImageSetBrush(i, pen.get());
    gdImageLine(i, 46, 60, 60, 46, gdBrushed);
    gdImageLine(i, 62, 60, 76, 46, gdBrushed);
    const Image tile = image(2, 2);
    gdImageColorAllocate(tile.get(), 0, 0, 0);
    gdImageSetPixel(tile.get(), 1, 0, gdImageColorAllocate(tile.get(), 255, 255, 255));
    // Index 1 is the white allocated in the line above, so the tile is a chequerboard with black
    // at (0, 0) and (1, 1).
    gdImageSetPixel(tile.get(), 0, 1, 1);
    gdImageSetTile(i, tile.get());
    gdImageFilledRectangle(i, 78, 20, 85, 27, gdTiled);
    // The tile's 2 by 2 pixels are stretched to 8 by 4, so each becomes a block 4 wide and 2 high.
    gdImageCopyResized(i, tile.get(), 2, 34, 0, 0, 8, 4, 2, 2);

    const Image q = image(6, 4);
    gdImageColorAllocate(q.get(), 250, 10, 10);
    gdImageFilledRectangle(q.get(), 3, 0, 5, 3, gdImageColorAllocate(q.get(), 10, 10, 250));
    // The pixels move to the nearest colours of the picture's palette, (250, 10, 10) to red and
    // (10, 10, 250) to blue, so the copy that follows adds no entries.
    gdImagePaletteCopy(q.get(), i);
    gdImageCopy(i, q.get(), 88, 20, 0, 0, 6, 4);
    const Image g = image(4, 3);
    // The corrected colour is (167, 200, 228), and the copy adds it to the picture's palette.
    gdImageColorAllocate(g.get(), gamma_corrected(100, 1.0, 2.2), gamma_corrected(150, 1.0, 2.2),
                         gamma_corrected(200, 1.0, 2.2));
    gdImageCopy(i, g.get(), 88, 26, 0, 0, 4, 3);
    const Image narrow = image(3, 8);
    gdImageColorAllocate(narrow.get(), 255, 255, 255);
    const int narrow_green = gdImageColorAllocate(narrow.get(), 0, 150, 60);
    const int narrow_red = gdImageColorAllocate(narrow.get(), 220, 20, 30);
    // White stays on no pixel: the image ends up red except for the one green pixel at (1, 4).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x) gdImageSetPixel(narrow.get(), x, y, narrow_red);
    gdImageSetPixel(narrow.get(), 1, 4, narrow_green);
    gdImageCopy(i, narrow.get(), 88, 32, 0, 0, 3, 8);
    const Image m = image(5, 5);
    gdImageColorAllocate(m.get(), 255, 0, 255);
    gdImageLine(m.get(), 0, 0, 4, 4, gdImageColorAllocate(m.get(), 0, 255, 255));
    // Index 1 is the cyan of the diagonal, so the copies below leave the destination as it is
    // along it.
    set_transparent(*m, 1);
    // From (93, 61) only the source's first three columns and rows land in the 96 by 64 picture;
    // from (-2, -3) its last three columns and last two rows do.
    clipped_copy(*i, *m, 93, 61);
    clipped_copy(*i, *m, -2, -3);
    // Over the white background, magenta at 50 percent gives (255, 127, 255).
    gdImageCopyMerge(i, m.get(), 30, 46, 0, 0, 5, 5, 50);
    gdImageCopyMergeGray(i, m.get(), 36, 46, 0, 0, 5, 5, 60);

    // A font file shorter than 16 bytes makes substr throw. The font's measures are given by hand,
    // and its data points into this string, which has to outlive the text calls.
    std::string glyphs = read_file(font_file).substr(16);
    gdFont font{.nchars = 2, .offset = 'a', .w = 4, .h = 5, .data = glyphs.data()};
    gdImageString(i, gdFontGetSmall(), 2, 50, text("Kiv4"), black);
    gdImageStringUp(i, gdFontGetTiny(), 86, 62, text("up"), blue);
    gdImageChar(i, gdFontGetGiant(), 96 - gdFontGetGiant()->w, 64 - gdFontGetGiant()->h, 'Z', red);
    gdImageCharUp(i, gdFontGetMediumBold(), 28, 62, 'q', green);
    gdImageChar(i, gdFontGetLarge(), 52, 0, '&', black);
    gdImageString(i, &font, 42, 56, text("abba"), red);
    gdImageCharUp(i, &font, 60, 40, 'b', blue);
    // Setting white first and then grey checks that the earlier choice is undone: white ends
    // opaque and only grey is transparent.
    set_transparent(*i, white);
    set_transparent(*i, grey);
    return owned;
}

// The result is null when the decoder rejects the bytes, so callers test it before use.
Image decoded(const std::string& bytes, gdImagePtr (*decode)(int, void*)) {
    return Image(decode(static_cast<int>(bytes.size()), const_cast<char*>(bytes.data())));
}

std::string jpeg(gdImage& image) {
    int size = 0;
    // The buffer belongs to libgd and is released with gdFree; the returned string is a copy made
    // before that.
    const LibraryHandle<void, gdFree> bytes(gdImageJpegPtr(&image, &size, 80));
    return {static_cast<const char*>(bytes.get()), static_cast<size_t>(size)};
}

std::string wbmp(gdImage& image) {
    int size = 0;
    const LibraryHandle<void, gdFree> bytes(gdImageWBMPPtr(&image, &size, wbmp_foreground(image)));
    return {static_cast<const char*>(bytes.get()), static_cast<size_t>(size)};
}

// Pixel by pixel, by the colour that each one shows: a PNG's palette comes back in another order.
void expect_same_colours(gdImage& got, gdImage& expected) {
    // A failed ASSERT leaves only this function, so the test goes on to the next format.
    ASSERT_EQ(got.sx, expected.sx);
    ASSERT_EQ(got.sy, expected.sy);
    for (int y = 0; y < got.sy; ++y) {
        for (int x = 0; x < got.sx; ++x) {
            const int g = gdImageGetPixel(&got, x, y), e = gdImageGetPixel(&expected, x, y);
            ASSERT_EQ(gdImageRed(&got, g), gdImageRed(&expected, e)) << x << "," << y;
            ASSERT_EQ(gdImageGreen(&got, g), gdImageGreen(&expected, e)) << x << "," << y;
            ASSERT_EQ(gdImageBlue(&got, g), gdImageBlue(&expected, e)) << x << "," << y;
        }
    }
}

// The GD layouts keep the palette as it is: the same indexes, colours and transparent colour.
void expect_same_image(const gdImage& got, const gdImage& expected) {
    // The count is asserted because it bounds the loop below, while a wrong entry is only noted,
    // so that each one is reported.
    ASSERT_EQ(got.colorsTotal, expected.colorsTotal);
    EXPECT_EQ(got.transparent, expected.transparent);
    for (int c = 0; c < got.colorsTotal; ++c) {
        EXPECT_EQ(got.red[c], expected.red[c]) << c;
        EXPECT_EQ(got.green[c], expected.green[c]) << c;
        EXPECT_EQ(got.blue[c], expected.blue[c]) << c;
    }
    ASSERT_EQ(got.sx, expected.sx);
    ASSERT_EQ(got.sy, expected.sy);
    for (int y = 0; y < got.sy; ++y)
        for (int x = 0; x < got.sx; ++x) ASSERT_EQ(got.pixels[y][x], expected.pixels[y][x]) << x << "," << y;
}

TEST(GdPicture, EachFormatHoldsWhatLibgdDraws) {
    const char* folder = std::getenv("KIV_GD_PICTURES");
    ASSERT_NE(folder, nullptr) << "test_gd_picture.py names the folder of the pictures";
    const auto written = [&](const char* format) {
        return read_file(std::string(folder) + "/picture." + format);
    };
    const Image expected = picture(std::string(folder) + "/font.bin");
    {
        SCOPED_TRACE("png");
        const Image png = decoded(written("png"), gdImageCreateFromPngPtr);
        ASSERT_TRUE(png);
        expect_same_colours(*png, *expected);
    }
    {
        SCOPED_TRACE("gif");
        const Image gif = decoded(written("gif"), gdImageCreateFromGifPtr);
        ASSERT_TRUE(gif);
        expect_same_colours(*gif, *expected);
    }
    {
        SCOPED_TRACE("wbmp");
        const Image got = decoded(written("wbmp"), gdImageCreateFromWBMPPtr);
        // WBMP holds two colours only, so the expected picture goes through the same format before
        // the two are compared.
        const Image mask = decoded(wbmp(*expected), gdImageCreateFromWBMPPtr);
        ASSERT_TRUE(got && mask);
        expect_same_colours(*got, *mask);
    }
    // Comparing inside EXPECT_TRUE makes a failure print the message instead of the binary data.
    EXPECT_TRUE(written("jpeg") == jpeg(*expected)) << "the JPEG differs from libgd's at quality 80";
    using Reader = GdImagePointer (*)(std::string_view);
    // These two are read by the module's own readers.
    for (const auto& [format, read] :
         {std::pair<const char*, Reader>{"gd", kiv_gd_read_gd}, {"gd2", kiv_gd_read_gd2}}) {
        SCOPED_TRACE(format);
        const GdImagePointer got = read(written(format));
        ASSERT_TRUE(got);
        expect_same_image(*got, *expected);
    }
}

}  // namespace
}  // namespace kiv
