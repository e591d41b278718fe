// The gd module's text against references: libgd's own bitmap-font drawing, and the TrueType layout and
// blending worked out here on FreeType directly, each glyph rasterised whole into its own raster box.
#include <freetype/ftdriver.h>
#include <freetype/ftmodapi.h>
#include <freetype/ftoutln.h>
#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ext/gd/bitmap_fonts.h"
#include "ext/gd/freetype_library.h"
#include "ext/gd/outline_raster.h"
#include "ext/gd/ttf_text.h"
#include "ext/gd/type1_text.h"

namespace kiv {
namespace {

// The tests read these fonts from the system, so they need the DejaVu and URW base 35 fonts
// installed at these paths.
constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* nimbus = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
// The AFM file carries the kerning pairs, which the Type 1 test adds to the pen between glyphs.
constexpr const char* nimbus_metrics = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";

// Allocation order fixes the indices the tests pass as colours: 0 is white, 1 black, 2 red. The
// red block fills the right half down to a third of the height, so text that crosses it is blended
// over two backgrounds. On 200 × 100 it covers columns 100 to 199 and rows 0 to 33.
GdImagePointer canvas(int width, int height) {
    GdImagePointer image(gdImageCreate(width, height));
    gdImageColorAllocate(image.get(), 255, 255, 255);
    gdImageColorAllocate(image.get(), 0, 0, 0);
    const int red = gdImageColorAllocate(image.get(), 200, 30, 30);
    gdImageFilledRectangle(image.get(), width / 2, 0, width - 1, height / 3, red);
    return image;
}

// Compares by palette index, which is stricter than by colour: two images agree only if their
// shades were also allocated in the same order.
std::vector<unsigned char> pixels_of(const gdImage& image) {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < image.sy; ++y)
        pixels.insert(pixels.end(), image.pixels[y], image.pixels[y] + image.sx);
    return pixels;
}

// The RGB of every pixel, which is what a round trip through a file keeps.
std::vector<int> colours_of(const gdImage& image) {
    std::vector<int> colours;
    for (int y = 0; y < image.sy; ++y) {
        for (int x = 0; x < image.sx; ++x) {
            const int i = image.pixels[y][x];
            // Packs as 0xRRGGBB and drops alpha, so the canvas's red, 200, 30, 30, becomes
            // 0xc81e1e.
            colours.push_back(image.red[i] << 16 | image.green[i] << 8 | image.blue[i]);
        }
    }
    return colours;
}

TEST(GdBitmapFonts, DrawTheSamePixelsAsLibgd) {
    const gdFontPtr fonts[] = {gdFontGetTiny(), gdFontGetSmall(), gdFontGetMediumBold(), gdFontGetLarge(),
                               gdFontGetGiant()};
    std::string every_byte;
    // Zero is left out because libgd's string functions stop at it. Byte c stands at position c -
    // 1, so the 40 characters from 100 on are bytes 101 to 140, on both sides of 128, where a
    // signed char used as a glyph number would go wrong.
    for (int c = 1; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
    // For upright text these are a place inside, one cut by the left and top edges, one running
    // off the right edge, and one where only the glyphs' first row is on the 40-row canvas.
    const std::pair<int, int> places[] = {{3, 4}, {-7, -5}, {60, 30}, {1, 39}};
    for (const gdFontPtr font : fonts) {
        for (const auto& [x, y] : places) {
            for (const std::string& text : {std::string("Kiv, 1.0!"), every_byte.substr(100, 40)}) {
                for (const bool up : {false, true}) {
                    GdImagePointer ours = canvas(80, 40);
                    GdImagePointer theirs = canvas(80, 40);
                    kiv_gd_draw_text(ours.get(), *font, x, y, text, 1, up);
                    // libgd takes a pointer to mutable unsigned char, so it gets a copy of the
                    // text.
                    std::string bytes = text;
                    auto* unsigned_text = reinterpret_cast<unsigned char*>(bytes.data());
                    if (up)
                        gdImageStringUp(theirs.get(), font, x, y, unsigned_text, 1);
                    else
                        gdImageString(theirs.get(), font, x, y, unsigned_text, 1);
                    EXPECT_EQ(pixels_of(*ours), pixels_of(*theirs))
                        << font->w << " " << x << "," << y << " " << up;
                }
            }
        }
    }
}

TEST(GdBitmapFonts, LoadedFontsDrawOnlyTheirRange) {
    // Three 2×3 glyphs for "A" to "C": all set, the left column, the top row.
    std::string data = std::string(6, 1) + std::string("\1\0\1\0\1\0", 6) + std::string("\1\1\0\0\0\0", 6);
    // The font only borrows the glyph bytes, so the string must outlive it.
    gdFont font{.nchars = 3, .offset = 'A', .w = 2, .h = 3, .data = data.data()};
    GdImagePointer ours = canvas(20, 10);
    GdImagePointer theirs = canvas(20, 10);
    // "@" and "D" lie just outside the range. libgd draws nothing for them but still moves on by
    // the cell width, so "A" lands at x = 1 + 2 = 3.
    kiv_gd_draw_text(ours.get(), font, 1, 1, "@ABCD", 1, false);
    std::string bytes = "@ABCD";
    gdImageString(theirs.get(), &font, 1, 1, reinterpret_cast<unsigned char*>(bytes.data()), 1);
    EXPECT_EQ(pixels_of(*ours), pixels_of(*theirs));

    // Far corners of the int range draw nothing, and nothing wraps around.
    GdImagePointer far = canvas(20, 10);
    const std::vector<unsigned char> untouched = pixels_of(*far);
    // The second glyph would start at INT32_MAX + 1, and in the upward call below at INT32_MIN -
    // 1, so positions kept in an int would overflow.
    kiv_gd_draw_text(far.get(), font, INT32_MAX - 1, 1, "AAA", 1, false);
    kiv_gd_draw_text(far.get(), font, 1, INT32_MIN + 1, "AAA", 1, true);
    EXPECT_EQ(pixels_of(*far), untouched);
}

TEST(GdBitmapFonts, HeadersFitTheGlyphsLittleOrBigEndian) {
    // Passes a 16-byte header with the number of bytes that follow it. The span points into the
    // lambda's own copy, which lives until the call has returned its result.
    const auto header = [](std::string bytes, std::int64_t body) {
        return kiv_gd_font_header(std::span<const char, font_header_size>(bytes.data(), font_header_size),
                                  body);
    };
    // Four 32-bit numbers: 2 characters, first code 32, width 3, height 4. The glyphs take one
    // byte a pixel, 2 × 3 × 4 = 24, and that match with the body decides whether the byte order
    // fits.
    const std::string little("\x02\0\0\0\x20\0\0\0\x03\0\0\0\x04\0\0\0", 16);
    const std::string big("\0\0\0\x02\0\0\0\x20\0\0\0\x03\0\0\0\x04", 16);
    ASSERT_TRUE(header(little, 24));
    EXPECT_EQ(header(little, 24)->first, 32);
    ASSERT_TRUE(header(big, 24));
    EXPECT_EQ(header(big, 24)->characters, 2);
    EXPECT_EQ(header(big, 24)->height, 4);
    // The bytes 00 00 00 20 stay in little-endian reading, even though the other three numbers
    // were swapped to make the body fit.
    EXPECT_EQ(header(big, 24)->first, 0x20000000);  // not reversed
    EXPECT_FALSE(header(little, 25));
    // A width of 0 makes the product 0 whatever the height, here INT32_MAX, so an empty body
    // matches.
    const std::string empty_cell("\x01\0\0\0\0\0\0\0\0\0\0\0\xff\xff\xff\x7f", 16);
    EXPECT_TRUE(header(empty_cell, 0));
    // 65535 characters in a 1 × 1 cell need 65535 bytes. The first code is 65535 too, but it plays
    // no part in the size, so a body of 65535 × 65535 does not fit.
    const std::string too_big("\xff\xff\x00\x00\xff\xff\x00\x00\x01\0\0\0\x01\0\0\0", 16);
    EXPECT_FALSE(header(too_big, std::int64_t{0xffff} * 0xffff));
}

// The TrueType renderer as the text describes it, on FreeType directly: each glyph rasterised whole into its
// raster box at its sub-pixel offset, and its levels blended into the pixels below.
class TrueTypeReference {
public:
    TrueTypeReference() {
        FT_Init_FreeType(&library_);
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        // Version 35 of the bytecode interpreter applies a font's hints horizontally too, which
        // alters outlines and advances. It is set before a face is opened, so that all glyphs are
        // loaded under it.
        FT_Property_Set(library_, "truetype", "interpreter-version", &version);
    }
    ~TrueTypeReference() { FT_Done_FreeType(library_); }

    // Lays out the text with a pen (x1, y1) in unrotated 26.6 units, y upwards, and rotates
    // positions only when they are used. Each glyph is drawn if there is an image, and widens the
    // text's box either way, so a null image just measures. The result is the box's four corners
    // in image coordinates.
    TtfCorners render(gdImagePtr image, double size, double angle, int x, int y, int colour,
                      std::string_view text) {
        FT_Face face = nullptr;
        FT_New_Face(library_, dejavu, 0, &face);
        // At 72 dots per inch a point is a pixel. The size is truncated to 64ths, so 0.5 becomes
        // 32; the width of 0 means the same as the height.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        const double sine = std::sin(angle);
        const double cosine = std::cos(angle);
        // FreeType's matrix entries are 16.16 fixed point and are truncated, not rounded: the
        // cosine of 30 degrees gives 56755. The helpers below use the full doubles and truncate
        // only the result, so outlines and positions carry different small errors that have to be
        // reproduced.
        const FT_Matrix rotation{static_cast<FT_Fixed>(cosine * 65536), -static_cast<FT_Fixed>(sine * 65536),
                                 static_cast<FT_Fixed>(sine * 65536), static_cast<FT_Fixed>(cosine * 65536)};
        const auto rx = [&](double cx, double cy) { return static_cast<long>(cx * cosine - cy * sine); };
        const auto ry = [&](double cx, double cy) { return static_cast<long>(cx * sine + cy * cosine); };
        // A negative colour turns smoothing off, and its absolute value is the palette index to
        // paint.
        const bool grey = colour >= 0;
        long x1 = 0, y1 = 0;
        FT_BBox box{};
        bool first = true;
        for (const char byte : text) {
            if (byte == '\r') {
                x1 = 0;
                continue;
            }
            if (byte == '\n') {
                // A line feed lowers the pen and keeps x1, so only "\r\n" returns to the margin.
                // The step is rounded down to whole pixels: at 11 pixels per em it is 739, and 0 -
                // 739 - 32 = -771 becomes -832, or 13 pixels.
                y1 = (y1 - static_cast<long>(face->size->metrics.y_ppem * 1.05 * 64) - 32) & ~63L;
                continue;
            }
            const long xo = rx(static_cast<double>(x1), static_cast<double>(y1));
            const long yo = ry(static_cast<double>(x1), static_cast<double>(y1));
            // Hints are made for upright glyphs, so rotated text is loaded without them. Embedded
            // bitmaps are excluded because the steps below need an outline.
            FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<unsigned char>(byte)),
                          (angle == 0 ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING) | FT_LOAD_NO_BITMAP);
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            // The box comes from the metrics, which describe the glyph before rotation, and
            // transforming the outline does not change them.
            const FT_BBox g{m.horiBearingX, m.horiBearingY - m.height, m.horiBearingX + m.width,
                            m.horiBearingY};
            if (angle != 0) FT_Outline_Transform(&face->glyph->outline, &rotation);
            // One pixel, 64 units, is added on each side before the corners are turned. The
            // smallest and largest rotated corners then bound the raster at any angle.
            const double l = static_cast<double>(g.xMin - 64), b = static_cast<double>(g.yMin - 64);
            const double r = static_cast<double>(g.xMax + 64), t = static_cast<double>(g.yMax + 64);
            const long xs[] = {rx(l, b), rx(r, b), rx(r, t), rx(l, t)};
            const long ys[] = {ry(l, b), ry(r, b), ry(r, t), ry(l, t)};
            const long xmin = *std::min_element(xs, xs + 4), xmax = *std::max_element(xs, xs + 4);
            const long ymin = *std::min_element(ys, ys + 4), ymax = *std::max_element(ys, ys + 4);
            if (image)
                draw(image, face, x, y, xo, yo, xmin, ymin, (xmax - xmin + 96) / 64, (ymax - ymin + 96) / 64,
                     grey, colour);
            if (first) {
                box = g;
                first = false;
            } else {
                // The left edge takes part only for glyphs at the margin, and the top edge only on
                // the first line. A glyph further right that reaches left of the margin does not
                // widen the box.
                if (x1 == 0) box.xMin = std::min(box.xMin, g.xMin);
                box.yMin = std::min(box.yMin, y1 + g.yMin);
                box.xMax = std::max(box.xMax, x1 + g.xMax);
                if (y1 == 0) box.yMax = std::max(box.yMax, g.yMax);
            }
            // Only the glyph's own advance is added, with no kerning. For unrotated text it is the
            // hinted one.
            x1 += m.horiAdvance;
        }
        FT_Done_Face(face);
        const long corners[4][2] = {
            {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
        TtfCorners result{};
        for (int i = 0; i < 4; ++i) {
            const auto cx = static_cast<double>(corners[i][0]), cy = static_cast<double>(corners[i][1]);
            // The corners go from lower left anticlockwise, and y changes sign because image rows
            // grow downwards. The division truncates towards zero, so halves and negatives are not
            // symmetric: 100 units give 132 / 64 = 2, while -100 give -68 / 64 = -1.
            result[2 * i] = x + (rx(cx, cy) + 32) / 64;
            result[2 * i + 1] = y - (ry(cx, cy) + 32) / 64;
        }
        return result;
    }

private:
    void draw(gdImagePtr image, FT_Face face, long x, long y, long xo, long yo, long xmin, long ymin,
              long width, long rows, bool grey, int colour) {
        // The origin is split into whole pixels, used for column0 and row0 below, and a remainder
        // from -32 to 31, which moves the outline. For 100 units that is 2 pixels and -28. The
        // rounded box corner is taken off as well, so the glyph starts near the raster's origin.
        const long xoff = ((xo + 32) & 63) - 32 - ((xmin + 32) & ~63L);
        const long yoff = ((yo + 32) & 63) - 32 - ((ymin + 32) & ~63L);
        FT_Outline_Translate(&face->glyph->outline, xoff, yoff);
        const int pitch = grey ? static_cast<int>(width) : static_cast<int>((width + 7) / 8);
        // The buffer starts zeroed because FreeType draws into the memory it is given without
        // clearing it.
        std::vector<unsigned char> buffer(static_cast<size_t>(pitch * rows));
        FT_Bitmap bitmap{};
        bitmap.rows = static_cast<unsigned>(rows);
        bitmap.width = static_cast<unsigned>(width);
        bitmap.pitch = pitch;
        bitmap.buffer = buffer.data();
        bitmap.num_grays = grey ? 256 : 2;
        bitmap.pixel_mode = grey ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
        FT_Outline_Get_Bitmap(library_, &face->glyph->outline, &bitmap);
        const long column0 = x + (((xo + 32) & ~63L) + ((xmin + 32) & ~63L)) / 64;
        const long row0 = y - (((yo + 32) & ~63L) + ((ymin + 32) & ~63L)) / 64;
        for (long r = 0; r < rows; ++r) {  // from the bottom: FreeType 2's rows run downwards
            const unsigned char* line = buffer.data() + (rows - 1 - r) * pitch;
            const long row = row0 - r;
            if (row < 0 || row >= image->sy) continue;
            for (long c = 0; c < width; ++c) {
                // Coverage is reduced to five levels: 31 gives (124 + 127) / 255 = 0, 32 gives 1,
                // 127 gives 2 and 255 gives 4. In mono, eight pixels share a byte with the
                // leftmost in the highest bit, and a set bit counts as full coverage.
                const int level = grey ? (line[c] * 4 + 127) / 255 : ((line[c / 8] >> (7 - c % 8)) & 1) * 4;
                const long column = column0 + c;
                if (level == 0 || column < 0 || column >= image->sx) continue;
                unsigned char& pixel = image->pixels[row][column];
                if (colour < 0) {
                    pixel = static_cast<unsigned char>(-colour);
                    continue;
                }
                // Level is the text's share in quarters, over whatever the pixel holds by now,
                // including earlier glyphs. Black at level 1 on white gives (0 + 3 × 255) / 4 =
                // 191.
                const auto mix = [&](const int* v) {
                    return (level * v[colour] + (4 - level) * v[pixel]) / 4;
                };
                // A missing shade is allocated when first met, so palette indices depend on the
                // order of painting, here rows from the bottom and columns from the left. Another
                // order could give equal colours and still fail the comparison of indices.
                pixel = static_cast<unsigned char>(
                    gdImageColorResolve(image, mix(image->red), mix(image->green), mix(image->blue)));
            }
        }
    }

    FT_Library library_ = nullptr;
};

TEST(GdTrueType, RectanglesAndPixelsMatchTheReference) {
    TrueTypeReference reference;
    struct Case {
        double size;
        double degrees;
        int x, y, colour;
        std::string_view text;
    };
    // Besides plain text these cover a start left of the image, turns in both directions and past
    // 180 degrees, unsmoothed painting with index 2, a carriage return with and without its line
    // feed's company, and a size below one pixel.
    const Case cases[] = {
        {12, 0, 5, 30, 1, "Hello, World"},  {40, 0, -9, 60, 1, "Wavy gj"},
        {18, 30, 20, 90, 2, "Turned text"}, {14, -90, 60, 10, 1, "Down"},
        {16, 0, 4, 20, -2, "Mono -2"},      {11, 0, 3, 15, 1, "two\r\nlines\nkept"},
        {0.5, 0, 3, 15, 1, "tiny"},         {22, 200, 150, 50, 1, "upside"},
    };
    for (const Case& c : cases) {
        GdImagePointer ours = canvas(200, 100);
        GdImagePointer theirs = canvas(200, 100);
        const double angle = c.degrees * 0.017453292519943295;
        const TtfText request{.font_key = dejavu,
                              .size = c.size,
                              .angle = angle,
                              .x = c.x,
                              .y = c.y,
                              .colour = c.colour,
                              .text = c.text};
        const auto drawn = kiv_ttf_render(ours.get(), request);
        ASSERT_TRUE(std::holds_alternative<TtfCorners>(drawn)) << c.text;
        EXPECT_EQ(std::get<TtfCorners>(drawn),
                  reference.render(theirs.get(), c.size, angle, c.x, c.y, c.colour, c.text))
            << c.text;
        EXPECT_EQ(pixels_of(*ours), pixels_of(*theirs)) << c.text;
        // Equal indices do not prove equal shades, since the two images have palettes of their
        // own, so the colours are compared as well.
        EXPECT_EQ(colours_of(*ours), colours_of(*theirs)) << c.text;
    }
}

TEST(GdTrueType, KeepsSixFontsAndFailsWithTheRightTexts) {
    // Eight sizes of one file, measured without an image, are more than the limit of six. The
    // count shows that each size takes a place of its own, and it holds when this test runs alone.
    for (int size = 1; size <= 8; ++size) {
        const auto measured =
            kiv_ttf_render(nullptr, {.font_key = dejavu, .size = double(size), .text = "x"});
        EXPECT_TRUE(std::holds_alternative<TtfCorners>(measured));
    }
    EXPECT_EQ(kiv_ttf_open_fonts(), 6u);
    const auto missing =
        kiv_ttf_render(nullptr, {.font_key = "/nonexistent/font.ttf", .size = 12, .text = "x"});
    EXPECT_STREQ(std::get<const char*>(missing), "Could not find/open font");
    // The host name file exists but is no font, so this failure has to be told apart from a
    // missing file.
    const auto unreadable = kiv_ttf_render(nullptr, {.font_key = "/etc/hostname", .size = 12, .text = "x"});
    EXPECT_STREQ(std::get<const char*>(unreadable), "Could not read font");
}

TEST(GdTrueType, HugeSizesDrawOnlyWhatTheImageShows) {
    // The results are dropped: the test asks only that each call returns. At a size of 1e6 the
    // offset puts the canvas inside the first glyph's extent, and 1e300 and NaN have no integer
    // value to convert to.
    for (const double size : {1e6, -1e6, 1e9, 1e300, std::nan("")}) {
        GdImagePointer image = canvas(40, 40);
        (void)kiv_ttf_render(
            image.get(),
            {.font_key = dejavu, .size = size, .x = -100000, .y = 100000, .colour = 1, .text = "@@"});
    }
}

TEST(GdTrueType, DecodesEntitiesAndUtf8WithoutReadingPastTheEnd) {
    // An entity has at most five digits, and a longer one is decoded character by character.
    // Two-byte and three-byte UTF-8 is combined, as in e2 98 83: 0x2000 + 0x600 + 3 = 0x2603.
    // Sequences that are cut short or four bytes long come out as single bytes.
    const std::pair<std::string_view, std::vector<Long>> cases[] = {
        {"&#9731;", {9731}},
        {"&#12345;", {12345}},
        {"&#123456;", {'&', '#', '1', '2', '3', '4', '5', '6', ';'}},
        {"&#;", {0}},
        {"\xc3\xa9\xe2\x98\x83", {0xe9, 0x2603}},
        {"\xc3", {0xc3}},
        {"\xe2\x98", {0xe2, 0x98}},
        {"\xf0\x9f\x98\x80", {0xf0, 0x9f, 0x98, 0x80}},
    };
    for (const auto& [text, codes] : cases) {
        std::vector<Long> decoded;
        // The decoder moves the position on itself, so the loop ends only because each call
        // consumes at least one byte.
        for (size_t at = 0; at < text.size();) decoded.push_back(kiv_ttf_utf8_decode(text, at));
        EXPECT_EQ(decoded, codes) << text;
    }
}

// A large outline is clipped before FreeType sees it; the pixels must not change.
TEST(GdOutlines, ClippingFarOutlinesKeepsTheirPixels) {
    // The library is shared with the module, so the test releases its face at the end and leaves
    // the library alone.
    FT_Library library = kiv_gd_freetype();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, dejavu, 0, &face), 0);
    FT_Set_Char_Size(face, 0, 60 * 64, 72, 72);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, '@'), FT_LOAD_NO_HINTING);
    // The shifts are in 64ths of a pixel and are multiples of 64, so the sub-pixel position stays
    // the same and doubles hold the sums exactly. 2^40 is beyond a 32-bit coordinate.
    for (const double shift : {0x1p25, -0x1p30, 0x1p40}) {
        for (const Coverage coverage : {Coverage::grey, Coverage::mono}) {
            // Moved by a pixel, so that both are decomposed.
            DeviceOutline near_outline;
            near_outline.add(face->glyph->outline, Affine{.dx = 64});
            DeviceOutline far_outline;
            far_outline.add(face->glyph->outline, Affine{.dx = shift + 64, .dy = -shift});
            const auto near_raster = render_window(library, near_outline, 6 * 64, -10 * 64, 40, 50, coverage);
            // The window moves with the outline, by shift across and -shift up, so both rasters
            // show the same part of the glyph.
            const auto far_raster =
                render_window(library, far_outline, shift + 6 * 64, -shift - 10 * 64, 40, 50, coverage);
            ASSERT_TRUE(near_raster && far_raster);
            EXPECT_EQ(near_raster->levels, far_raster->levels) << shift;
            // Guards against two empty rasters passing as equal.
            EXPECT_GT(std::count_if(near_raster->levels.begin(), near_raster->levels.end(),
                                    [](auto v) { return v; }),
                      100);
        }
    }
    FT_Done_Face(face);
}

// The reference renders the whole string at once, mono at two or four times the size, and paints each pixel
// by its block's count; the module renders glyph by glyph, a tile at a time, only where the image is.
TEST(GdType1, PaintsTheBlockCountsOfTheWholeString) {
    FT_Library library = kiv_gd_freetype();
    auto loaded = Type1Font::load(library, nimbus, std::string(nimbus_metrics));
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Type1Font>>(loaded));
    // The reference stays valid because the variant keeps its shared pointer until the test ends.
    Type1Font& font = *std::get<std::shared_ptr<Type1Font>>(loaded);
    struct Case {
        std::string_view text;
        Long size;
        int x, y;
    };
    // "AVWA" has kerned pairs and starts left of the canvas, and "Wg" runs off its right edge, so
    // clipped glyphs are compared too.
    const Case cases[] = {{"AVWA", 400, -30, 380}, {"Kiv, go", 30, 5, 40}, {"Wg", 90, 650, 480}};
    for (const int steps : {4, 16}) {
        for (const Case& c : cases) {
            GdImagePointer ours = canvas(700, 500);
            GdImagePointer theirs = canvas(700, 500);
            // The ramp is made on both canvases, although the second result is dropped, so that
            // its colours get the same indices in each palette.
            const Ramp ramp = kiv_t1_ramp(ours.get(), 1, 0, steps);
            (void)kiv_t1_ramp(theirs.get(), 1, 0, steps);
            const std::optional<PixelBox> box =
                kiv_t1_draw_text(ours.get(), font, {c.text, c.size, 0, 0, 0, c.x, c.y}, ramp);
            ASSERT_TRUE(box);

            const int n = ramp.subpixels;
            // Glyph units are thousandths of the size, and the raster counts 64ths of a sub-pixel:
            // size 400 with n = 4 gives 0.4 × 4 × 64 = 102.4 per unit.
            const double scale = static_cast<double>(c.size) / 1000 * n * 64;
            // Each glyph is painted as itself, so that where two overlap both count.
            std::vector<DeviceOutline> glyphs;
            double pen = 0;
            for (size_t i = 0; i < c.text.size(); ++i) {
                const auto byte = static_cast<unsigned char>(c.text[i]);
                // The reference from emplace_back is used before the vector grows again. The flag
                // stops FreeType from filling gaps in thin strokes, which would change the counts
                // of covered sub-pixels.
                font.add_outline(glyphs.emplace_back(DeviceOutline{.flags = FT_OUTLINE_IGNORE_DROPOUTS}),
                                 byte, pen, Affine{.xx = scale, .yy = scale});
                // The pen stays in unscaled glyph units and is never rounded, so errors do not add
                // up along the text. Kerning comes in only between two neighbours.
                pen += font.advance(byte);
                if (i + 1 < c.text.size())
                    pen += static_cast<double>(font.kerning(byte, static_cast<unsigned char>(c.text[i + 1])));
            }
            DeviceOutline all;
            for (const DeviceOutline& glyph : glyphs) all.add(glyph, Affine{});
            const DeviceBox b = *exact_box(all);
            // A full pixel is 64 × n units, and the box is widened outwards to whole pixels. With
            // n = 2, -130 / 128 must become -2; truncation would give -1 and cut off the edge.
            const auto left = static_cast<std::int64_t>(std::floor(b.x_min / (64 * n)));
            const auto descent = static_cast<std::int64_t>(std::floor(b.y_min / (64 * n)));
            const auto right = static_cast<std::int64_t>(std::ceil(b.x_max / (64 * n)));
            const auto ascent = static_cast<std::int64_t>(std::ceil(b.y_max / (64 * n)));
            EXPECT_EQ(box->left, left);
            EXPECT_EQ(box->descent, descent);
            EXPECT_EQ(box->right, right);
            EXPECT_EQ(box->ascent, ascent);
            const int width = static_cast<int>(right - left), rows = static_cast<int>(ascent - descent);
            Raster covered{.width = width * n, .rows = rows * n};
            covered.levels.assign(static_cast<size_t>(width * n) * static_cast<size_t>(rows * n), 0);
            for (const DeviceOutline& glyph : glyphs) {
                // Each glyph is rendered into the window of the whole string, so equal positions
                // in the rasters are the same sub-pixel and can be merged with OR.
                const auto raster =
                    render_window(library, glyph, static_cast<double>(left * n * 64),
                                  static_cast<double>(descent * n * 64), width * n, rows * n, Coverage::mono);
                ASSERT_TRUE(raster);
                for (size_t i = 0; i < covered.levels.size(); ++i) covered.levels[i] |= raster->levels[i];
            }
            const Raster* raster = &covered;
            for (int j = 0; j < width; ++j) {
                for (int k = 0; k < rows; ++k) {
                    int level = 0;
                    // Walks the n × n block row by row: with n = 4, i = 6 is column 2 of row 1.
                    // The sum runs from 0 to n × n.
                    for (int i = 0; i < n * n; ++i) level += raster->at(j * n + i % n, k * n + i / n);
                    // An uncovered block leaves the background as it is, so the ramp starts at one
                    // sub-pixel: level 1 takes entry 0 and a full block of 16 takes entry 15.
                    // Pixels outside the canvas are ignored by gdImageSetPixel.
                    if (level > 0)
                        gdImageSetPixel(theirs.get(), static_cast<int>(c.x + left + j),
                                        static_cast<int>(c.y - ascent + k), ramp.colours[level - 1]);
                }
            }
            const auto mine = pixels_of(*ours), expected = pixels_of(*theirs);
            size_t differ = 0, first = 0;
            // Counts the differences and keeps the first position, so a failure prints one line
            // and not 350000 pixels. The message turns the position back into column and row with
            // the canvas width, 700.
            for (size_t i = 0; i < mine.size(); ++i)
                if (mine[i] != expected[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << c.text << " " << steps << " at " << first % 700 << "," << first / 700
                                  << " " << int(mine[first]) << " vs " << int(expected[first]);
        }
    }
}

}  // namespace
}  // namespace kiv
