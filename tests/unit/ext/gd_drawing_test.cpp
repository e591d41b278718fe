// The module's lines, fills and copies against libgd's own routines, wherever those are sound, and against
// plain references where the module mends them.
#include <gd.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/bailout.h"
#include "ext/gd/copying.h"
#include "ext/gd/flood_fill.h"
#include "ext/gd/image.h"
#include "ext/gd/lines.h"
#include "ext/gd/shapes.h"

namespace kiv {
namespace {

using Image = GdImagePointer;

// An image with `colours` greys and random rectangles of them.
Image random_image(std::mt19937& random, int width, int height, int colours) {
    Image image(gdImageCreate(width, height));
    for (int i = 0; i < colours; ++i)
        gdImageColorAllocate(image.get(), i * 40 % 256, i * 70 % 256, i * 90 % 256);
    // Corners may lie up to two pixels outside, so that rectangles also run over the edges.
    std::uniform_int_distribution<int> x(-2, width + 1), y(-2, height + 1), c(0, colours - 1);
    for (int i = 0; i < 12; ++i)
        gdImageFilledRectangle(image.get(), x(random), y(random), x(random), y(random), c(random));
    return image;
}

// The twins let the module and its reference draw on equal images. The cast satisfies
// gdImageClone, which only reads its argument.
Image twin(const gdImage& image) {
    return Image(gdImageClone(const_cast<gdImage*>(&image)));
}

// Pixels, palette, style position and transparency.
void expect_same(const gdImage& got, const gdImage& expected, const std::string& what) {
    // Has to come first, as the loop below uses one count for both palettes. The two images must
    // also have equal sizes, since the bounds of `got` serve for both. A failed assertion leaves
    // this function, not the test that called it.
    ASSERT_EQ(got.colorsTotal, expected.colorsTotal) << what;
    for (int i = 0; i < got.colorsTotal; ++i) {
        ASSERT_EQ(got.red[i], expected.red[i]) << what;
        ASSERT_EQ(got.green[i], expected.green[i]) << what;
        ASSERT_EQ(got.blue[i], expected.blue[i]) << what;
    }
    // Shows whether both took the same number of steps through the style, even where those steps
    // left no visible pixel.
    ASSERT_EQ(got.stylePos, expected.stylePos) << what;
    for (int y = 0; y < got.sy; ++y) {
        for (int x = 0; x < got.sx; ++x)
            ASSERT_EQ(got.pixels[y][x], expected.pixels[y][x]) << what << " at " << x << "," << y;
    }
}

void set_style(gdImage& image) {
    // The gap in the style leaves the pixel under it as it was. gdImageSetStyle copies the array,
    // so a local is enough, and sets the position to the start.
    int style[] = {1, 2, gdTransparent, 3, 3};
    gdImageSetStyle(&image, style, 5);
}

// Uses the steady clock, so that setting the system's time cannot disturb the limits.
template <class Call>
double seconds(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(GdLines, EqualLibgdWhereItsArithmeticFits) {
    std::mt19937 random(1);
    // Far wider than the image of 100 by 80, so many lines enter from outside, leave again or miss
    // it.
    std::uniform_int_distribution<int> coordinate(-300, 400);
    for (int round = 0; round < 3000; ++round) {
        const Image base = random_image(random, 100, 80, 4);
        set_style(*base);
        // Every third round draws with the style, the others with one of the four colours.
        const int colour = round % 3 == 0 ? gdStyled : round % 4;
        const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random),
                  y2 = coordinate(random);
        const Image ours = twin(*base), theirs = twin(*base);
        // Starts both twins at the same style position, which expect_same compares after the
        // drawing.
        set_style(*ours);
        set_style(*theirs);
        kiv_gd_line(*ours, x1, y1, x2, y2, colour);
        gdImageLine(theirs.get(), x1, y1, x2, y2, colour);
        expect_same(*ours, *theirs, "line " + std::to_string(round));
    }
}

TEST(GdLines, ArcsEqualLibgd) {
    std::mt19937 random(2);
    // Angles go below zero and beyond a full turn, and the end may come before the start. Centres
    // may lie outside the image, and a size may be 0.
    std::uniform_int_distribution<int> centre(-60, 160), size(0, 400), angle(-359, 800);
    for (int round = 0; round < 1500; ++round) {
        const Image ours(gdImageCreate(100, 100)), theirs(gdImageCreate(100, 100));
        gdImageColorAllocate(ours.get(), 0, 0, 0);
        gdImageColorAllocate(theirs.get(), 0, 0, 0);
        const int cx = centre(random), cy = centre(random), w = size(random), h = size(random);
        // Every tenth round asks for exactly one full turn.
        const int s = angle(random), e = round % 10 == 0 ? s + 360 : angle(random);
        // Colour 1 is not in the palette. A palette image just keeps the index, which is what gets
        // compared.
        kiv_gd_arc(*ours, cx, cy, w, h, s, e, 1);
        gdImageArc(theirs.get(), cx, cy, w, h, s, e, 1);
        expect_same(*ours, *theirs, "arc " + std::to_string(round));
    }
}

// Every step of the dashed line, drawn one pixel wide.
void reference_dashed_line(gdImage& image, long x1, long y1, long x2, long y2, int colour) {
    // Walks along the longer axis with `a` and follows with `b`, so steep and flat lines share one
    // loop. The names swap back into x and y when a pixel is set.
    const long dx = std::labs(x2 - x1), dy = std::labs(y2 - y1);
    const bool steep = dy > dx;
    long a = steep ? y1 : x1, b = steep ? x1 : y1, a_end = steep ? y2 : x2, b_end = steep ? x2 : y2;
    // The walk goes towards rising `a`, so the dashes are counted from the end with the smaller
    // coordinate, whichever end the caller named first. `step` is taken after this, as it needs
    // the final ends.
    if (a > a_end) {
        std::swap(a, a_end);
        std::swap(b, b_end);
    }
    const long major = steep ? dy : dx, minor = steep ? dx : dy, step = b_end > b ? 1 : -1;
    // Decides when `b` moves. From (0,0) to (8,2) it starts at 2*2 - 8 = -4, and `b` becomes 1 at
    // a = 2 and 2 at a = 6.
    long error = 2 * minor - major;
    for (long k = 0; k <= major; ++k) {
        // The first dash has three pixels, k = 0 to 2; then gaps and dashes of four take turns: a
        // gap for 3 to 6, a dash for 7 to 10. Points outside the image are passed to libgd too,
        // because a styled pixel moves the style on even there.
        if ((k + 1) / 4 % 2 == 0) gdImageSetPixel(&image, steep ? b : a, steep ? a : b, colour);
        ++a;
        if (error < 0) {
            error += 2 * minor;
        } else {
            b += step;
            error += 2 * (minor - major);
        }
    }
}

TEST(GdLines, DashesAreOnePixelWideAndVisitOnlyTheImage) {
    std::mt19937 random(3);
    // Most of such a line lies outside the image of 100 by 70, yet the part inside must have its
    // dashes and its style position as if all steps had been taken.
    std::uniform_int_distribution<int> coordinate(-3000, 3000);
    for (int round = 0; round < 3000; ++round) {
        const Image ours(gdImageCreate(100, 70)), reference(gdImageCreate(100, 70));
        for (gdImage* image : {ours.get(), reference.get()}) {
            for (int c = 0; c < 4; ++c) gdImageColorAllocate(image, c, c, c);
            set_style(*image);
        }
        const int colour = round % 2 == 0 ? gdStyled : 1;
        // The changing divisors vary the slopes, so both steep and flat lines occur.
        const int x1 = coordinate(random) / (round % 3 + 1), y1 = coordinate(random) / 4;
        const int x2 = coordinate(random), y2 = coordinate(random) / (round % 5 + 1);
        kiv_gd_dashed_line(*ours, x1, y1, x2, y2, colour);
        reference_dashed_line(*reference, x1, y1, x2, y2, colour);
        expect_same(*ours, *reference, "dashed line " + std::to_string(round));
    }
    // Steep lines are the ones that libgd draws one pixel wide itself.
    const Image ours(gdImageCreate(50, 50)), theirs(gdImageCreate(50, 50));
    // Each line runs 190 rows down and at most 85 columns across, so all are steep, and both ends
    // lie above and below the image.
    for (int x = -60; x < 110; x += 7) {
        kiv_gd_dashed_line(*ours, x, -70, 25, 120, 1);
        gdImageDashedLine(theirs.get(), x, -70, 25, 120, 1);
    }
    expect_same(*ours, *theirs, "steep dashed lines");
}

TEST(GdLines, ExtremeCoordinatesReturnAtOnce) {
    const Image image(gdImageCreate(100, 100));
    gdImageColorAllocate(image.get(), 0, 0, 0);
    // The ends of the int range, values next to them, and points in and at the edge of the image.
    // The loops below make 6561 lines of each kind and 729 arcs.
    const std::array<int, 9> values = {INT_MIN, INT_MIN + 1, -1000000000, -1,     0,
                                       50,      100,         INT_MAX - 1, INT_MAX};
    const double spent = seconds([&] {
        for (int a : values) {
            for (int b : values) {
                for (int c : values) {
                    for (int d : values) {
                        kiv_gd_line(*image, a, b, c, d, 1);
                        kiv_gd_dashed_line(*image, a, b, c, d, 1);
                    }
                    kiv_gd_arc(*image, a, b, c, INT_MAX, INT_MIN + 1, 359, 1);
                }
            }
        }
    });
    // A walk over some four thousand million steps for even a few of these lines would not fit
    // into this time.
    EXPECT_LT(spent, 1.0);
    // Lines whose differences overflow an int still cross the image where the ideal line does.
    const Image one(gdImageCreate(100, 100));
    gdImageColorAllocate(one.get(), 0, 0, 0);
    // The difference of the ends is 4294967295, beyond an int. The ideal line passes through (i,
    // i), so it has to fill exactly the diagonal.
    kiv_gd_line(*one, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);
    // The same span from right to left, along row 70.
    kiv_gd_line(*one, INT_MAX, 70, INT_MIN, 70, 1);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(one->pixels[i][i], 1) << i;
        EXPECT_EQ(one->pixels[70][i], 1) << i;
        // The pixel right of the diagonal must stay empty, which catches a line that is shifted or
        // too thick. Row 70 is left out since the second line fills it, and the last column has no
        // neighbour.
        if (i != 70 && i + 1 < 100) {
            EXPECT_EQ(one->pixels[i][i + 1], 0) << i;
        }
    }
}

// A brush of two colours, one of them transparent.
Image set_brush(gdImage& image) {
    // gdImageSetBrush keeps the pointer and not a copy, so the caller has to hold the returned
    // brush for as long as the image draws with it.
    Image brush(gdImageCreate(3, 2));
    gdImageColorAllocate(brush.get(), 1, 1, 1);
    gdImageColorAllocate(brush.get(), 120, 0, 0);
    // Two pixels of the six paint. The others have colour 0, which is transparent and leaves the
    // image under them alone.
    brush->pixels[0][1] = brush->pixels[1][2] = 1;
    brush->transparent = 0;
    gdImageSetBrush(&image, brush.get());
    return brush;
}

TEST(GdShapes, EqualLibgd) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> coordinate(-60, 160), corners(1, 7);
    for (int round = 0; round < 3000; ++round) {
        const Image base = random_image(random, 100, 80, 4);
        const Image ours = twin(*base), theirs = twin(*base);
        set_style(*ours);
        set_style(*theirs);
        // Named variables on purpose: the brushes have to live until the shapes are drawn.
        const Image our_brush = set_brush(*ours), their_brush = set_brush(*theirs);
        const int colours[] = {2, gdStyled, gdBrushed, gdStyledBrushed};
        // The shape comes from round % 3 and the colour from round / 3, so each shape meets each
        // of the four ways to paint.
        const int colour = colours[round / 3 % 4];
        const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random),
                  y2 = coordinate(random);
        if (round % 3 == 0) {
            kiv_gd_rectangle(*ours, x1, y1, x2, y2, colour);
            gdImageRectangle(theirs.get(), x1, y1, x2, y2, colour);
        } else if (round % 3 == 1) {
            // A narrow rectangle, at most 27 columns from side to side. The corners may come in
            // either order, as x2 may be less than x1.
            kiv_gd_filled_rectangle(*ours, x1, y1, x1 + (x2 - x1) / 8, y2, colour);
            gdImageFilledRectangle(theirs.get(), x1, y1, x1 + (x2 - x1) / 8, y2, colour);
        } else {
            // One and two corners occur too, where there is no area to fill.
            std::vector<gdPoint> points(corners(random));
            for (gdPoint& point : points)
                point = {coordinate(random), round % 10 == 2 ? y1 : coordinate(random)};
            kiv_gd_filled_polygon(*ours, points, colour);
            gdImageFilledPolygon(theirs.get(), points.data(), static_cast<int>(points.size()), colour);
        }
        expect_same(*ours, *theirs, "shape " + std::to_string(round));
    }
}

TEST(GdShapes, ABrushedShapeStopsAtTheTimeOut) {
    const Image image(gdImageCreate(50, 50));
    gdImageColorAllocate(image.get(), 0, 0, 0);
    const Image brush = set_brush(*image);
    // Stands for a time-out that has already struck. Each drawing has to notice the request and
    // bail out, which vorn_guard reports as false.
    vorn_interrupt_requested = 1;
    EXPECT_FALSE(vorn_guard([&] { kiv_gd_filled_rectangle(*image, 0, 0, 49, 49, gdBrushed); }));
    EXPECT_FALSE(vorn_guard([&] { kiv_gd_line(*image, 0, 0, 49, 49, gdBrushed); }));
    EXPECT_FALSE(vorn_guard([&] { kiv_gd_fill(*image, 0, 0, gdBrushed); }));
    // The flag is global and would stop the tests that follow.
    vorn_interrupt_requested = 0;
}

// The 4-connected region of the seed's colour, by breadth.
void reference_fill(gdImage& image, int x, int y, int colour) {
    const int old = image.pixels[y][x];
    // With equal colours a painted pixel would still look unpainted, and the queue would never run
    // empty.
    if (old == colour) return;
    std::deque<std::pair<int, int>> queue = {{x, y}};
    // A pixel is coloured when it enters the queue, not when it leaves, so that it cannot be
    // queued twice.
    image.pixels[y][x] = colour;
    while (!queue.empty()) {
        const auto [px, py] = queue.front();
        queue.pop_front();
        for (const auto& [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}}) {
            // The bounds come first, since the pixel may be read only inside the image.
            if (nx < 0 || ny < 0 || nx >= image.sx || ny >= image.sy || image.pixels[ny][nx] != old) continue;
            image.pixels[ny][nx] = colour;
            queue.push_back({nx, ny});
        }
    }
}

TEST(GdFills, FillTheRegionAsLibgdDoesWhereItIsSound) {
    std::mt19937 random(4);
    for (int round = 0; round < 1500; ++round) {
        // Sizes start at a single row and a single column, where a fill has no room to turn.
        std::uniform_int_distribution<int> width(1, 40), height(1, 30);
        const Image base = random_image(random, width(random), height(random), 4);
        const int x = std::uniform_int_distribution<int>(0, base->sx - 1)(random);
        const int y = std::uniform_int_distribution<int>(0, base->sy - 1)(random);
        // May be the seed's own colour, in which case nothing changes.
        const int colour = round % 4;
        const Image ours = twin(*base), expected = twin(*base);
        kiv_gd_fill(*ours, x, y, colour);
        reference_fill(*expected, x, y, colour);
        expect_same(*ours, *expected, "fill " + std::to_string(round));
        // libgd reads the column past the right edge as colour 0 and stops early below 4 columns; elsewhere
        // it takes the same steps.
        if (base->pixels[y][x] != 0 && base->sx >= 4) {
            const Image theirs = twin(*base);
            gdImageFill(theirs.get(), x, y, colour);
            expect_same(*ours, *theirs, "libgd's fill " + std::to_string(round));
        }
    }
}

TEST(GdFills, FillToBorderEqualsLibgd) {
    std::mt19937 random(5);
    for (int round = 0; round < 1500; ++round) {
        const Image base = random_image(random, 40, 30, 4);
        // Seeds may lie outside the image, and the border and the colour may be -1 or 4, outside
        // the four colours allocated.
        std::uniform_int_distribution<int> x(-5, 45), y(-5, 35), c(-1, 4);
        const int seed_x = x(random), seed_y = y(random), border = c(random), colour = c(random);
        const Image ours = twin(*base), theirs = twin(*base);
        kiv_gd_fill_to_border(*ours, seed_x, seed_y, border, colour);
        gdImageFillToBorder(theirs.get(), seed_x, seed_y, border, colour);
        expect_same(*ours, *theirs, "fill to border " + std::to_string(round));
    }
}

TEST(GdFills, ASerpentineNeedsNoDeepStack) {
    constexpr int side = 2000;
    const Image image(gdImageCreate(side, side));
    gdImageColorAllocate(image.get(), 255, 255, 255);
    gdImageColorAllocate(image.get(), 0, 0, 0);
    gdImageColorAllocate(image.get(), 255, 0, 0);
    for (int y = 1; y < side; y += 2) {
        // Walls on the odd rows leave one gap, by turns at the right end (y = 1, 5, ...) and at
        // the left (y = 3, 7, ...). The free rows thus form a single corridor of about two million
        // pixels, which a fill that recurses along its path would follow to a great depth.
        gdImageLine(image.get(), y % 4 == 1 ? 0 : 1, y, y % 4 == 1 ? side - 2 : side - 1, y, 1);
    }
    EXPECT_LT(seconds([&] { kiv_gd_fill_to_border(*image, 0, 0, 1, 2); }), 1.0);
    // This row is the last stretch of the corridor, so it has the colour only if the fill came all
    // the way through.
    EXPECT_EQ(image->pixels[side - 2][side / 2], 2);
    // The region has colour 2 by now, and the plain fill turns it back by the same long path.
    EXPECT_LT(seconds([&] { kiv_gd_fill(*image, 0, 0, 0); }), 1.0);
    EXPECT_EQ(image->pixels[side - 2][side / 2], 0);
}

TEST(GdFills, ATiledFillTakesTheTileAndStartsOnlyInside) {
    const Image image(gdImageCreate(3, 5)), tile(gdImageCreate(2, 2));
    gdImageColorAllocate(image.get(), 0, 0, 0);
    gdImageColorAllocate(tile.get(), 10, 20, 30);
    gdImageColorAllocate(tile.get(), 40, 50, 60);
    // A checkerboard: colour 1 where x + y is odd, colour 0 elsewhere.
    tile->pixels[0][1] = tile->pixels[1][0] = 1;
    gdImageSetTile(image.get(), tile.get());
    // Column 3 is the first past the right edge, and row -1 lies above the top. From neither may a
    // fill start.
    kiv_gd_fill(*image, 3, 0, gdTiled);
    kiv_gd_fill(*image, 0, -1, gdTiled);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image->pixels[y][x], 0) << x << "," << y;
    }
    kiv_gd_fill(*image, 1, 1, gdTiled);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int p = image->pixels[y][x];
            // Compares the red value and not the index, as the tile's colours have other places in
            // the image's palette. The image is larger than the tile of 2 by 2, so the pattern has
            // to repeat.
            EXPECT_EQ(image->red[p], (x + y) % 2 == 0 ? 10 : 40) << x << "," << y;
        }
    }
}

// Two images with every kind of pixel and a transparent colour in the source.
struct CopyCase {
    Image destination;
    Image source;
};

CopyCase copy_case(std::mt19937& random) {
    // The two differ in size and in number of colours, so neither bounds nor palette indexes can
    // be mixed up unnoticed.
    CopyCase images{random_image(random, 30, 20, 5), random_image(random, 25, 22, 7)};
    images.source->transparent = 3;  // as the module sets it; libgd's own call writes before the palette
    images.source->alpha[3] = gdAlphaTransparent;
    return images;
}

TEST(GdCopies, EqualLibgdInsideTheDestination) {
    std::mt19937 random(6);
    for (int round = 0; round < 2000; ++round) {
        const CopyCase images = copy_case(random);
        std::uniform_int_distribution<int> width(1, 30), height(1, 20), source(-5, 30);
        const int w = width(random), h = height(random);
        // The rectangle fits into the destination of 30 by 20, as its corner is drawn from what
        // the size leaves free. The source corner may be outside the source, from -5 to 30.
        const CopyRectangle r{std::uniform_int_distribution<int>(0, 30 - w)(random),
                              std::uniform_int_distribution<int>(0, 20 - h)(random),
                              source(random),
                              source(random),
                              w,
                              h};
        const int percent = std::uniform_int_distribution<int>(0, 100)(random);
        // Every fifth round copies an image onto itself. As 5 and 4 have no common factor, each of
        // the four operations gets such rounds.
        const bool same = round % 5 == 0;
        const Image ours = twin(*images.destination), theirs = twin(*images.destination);
        // Source and destination may then overlap, so the result depends on the order in which
        // pixels are read and written, and that has to agree with libgd's as well.
        gdImage& ours_source = same ? *ours : *images.source;
        gdImage& theirs_source = same ? *theirs : *images.source;
        switch (round % 4) {
            case 0:
                kiv_gd_copy(*ours, ours_source, r);
                gdImageCopy(theirs.get(), &theirs_source, r.destination_x, r.destination_y, r.source_x,
                            r.source_y, w, h);
                break;
            case 1:
                kiv_gd_copy_merge(*ours, ours_source, r, percent);
                gdImageCopyMerge(theirs.get(), &theirs_source, r.destination_x, r.destination_y, r.source_x,
                                 r.source_y, w, h, percent);
                break;
            case 2:
                kiv_gd_copy_merge_gray(*ours, ours_source, r, percent);
                gdImageCopyMergeGray(theirs.get(), &theirs_source, r.destination_x, r.destination_y,
                                     r.source_x, r.source_y, w, h, percent);
                break;
            default: {
                // Drawn apart from the size of the destination, so that rounds both stretch and
                // shrink.
                const int source_width = std::uniform_int_distribution<int>(1, 40)(random);
                const int source_height = std::uniform_int_distribution<int>(1, 40)(random);
                kiv_gd_copy_resized(*ours, ours_source, r, source_width, source_height);
                gdImageCopyResized(theirs.get(), &theirs_source, r.destination_x, r.destination_y, r.source_x,
                                   r.source_y, w, h, source_width, source_height);
            }
        }
        expect_same(*ours, *theirs, "copy " + std::to_string(round));
    }
}

// Each destination pixel inside the image takes the colour of its source pixel, by the stretch rule.
TEST(GdCopies, AreClippedToTheDestination) {
    std::mt19937 random(7);
    // Rectangles may hang over any edge or miss the image, and their sizes may be zero or
    // negative.
    std::uniform_int_distribution<int> place(-40, 40), size(-2, 70);
    for (int round = 0; round < 2000; ++round) {
        const CopyCase images = copy_case(random);
        const CopyRectangle r{place(random), place(random), place(random),
                              place(random), size(random),  size(random)};
        // Even rounds keep the size, odd rounds scale.
        const int source_width = round % 2 == 0 ? r.width : size(random);
        const int source_height = round % 2 == 0 ? r.height : size(random);
        const Image ours = twin(*images.destination);
        kiv_gd_copy_resized(*ours, *images.source, r, source_width, source_height);
        const gdImage& source = *images.source;
        for (int y = 0; y < ours->sy; ++y) {
            for (int x = 0; x < ours->sx; ++x) {
                // The pixel's place within the rectangle.
                const long u = x - long{r.destination_x}, v = y - long{r.destination_y};
                int expected = images.destination->pixels[y][x];
                const gdImage* palette = images.destination.get();
                // Outside the rectangle, or with a source size that is not positive, the
                // destination keeps its pixel. The check also protects the divisions below: 0 <= u
                // < width means that the width is at least 1.
                if (u >= 0 && v >= 0 && u < r.width && v < r.height && source_width > 0 &&
                    source_height > 0) {
                    // Picks the last source column that falls to this pixel. From 5 columns to 10,
                    // u = 0 and 1 give 0, and u = 2 gives 14 / 10 = 1. From 10 to 5, u = 0 gives 9
                    // / 5 = 1 and u = 1 gives 3. With equal widths it is u itself.
                    const long sx = r.source_x + ((u + 1) * source_width - 1) / r.width;
                    const long sy = r.source_y + ((v + 1) * source_height - 1) / r.height;
                    const int c =
                        sx >= 0 && sy >= 0 && sx < source.sx && sy < source.sy ? source.pixels[sy][sx] : 0;
                    if (c != source.transparent) {
                        expected = c;
                        // The expected index now belongs to the source's palette. The copy may
                        // give the colour another index in the destination, so the components are
                        // compared below.
                        palette = &source;
                    }
                }
                const int got = ours->pixels[y][x];
                ASSERT_EQ(ours->red[got], palette->red[expected]) << round << " at " << x << "," << y;
                ASSERT_EQ(ours->green[got], palette->green[expected]) << round << " at " << x << "," << y;
            }
        }
    }
}

TEST(GdCopies, HugeRectanglesReturnAtOnce) {
    std::mt19937 random(8);
    const CopyCase images = copy_case(random);
    const std::array<int, 5> values = {INT_MIN, -1, 0, INT_MAX - 1, INT_MAX};
    const double spent = seconds([&] {
        for (int a : values) {
            for (int b : values) {
                for (int c : values) {
                    // The width is INT_MAX, so a far edge such as INT_MAX + INT_MAX lies beyond an
                    // int. The height takes zero and negative values as well as huge ones.
                    const CopyRectangle r{a, b, c, a, INT_MAX, c};
                    kiv_gd_copy(*images.destination, *images.source, r);
                    kiv_gd_copy_merge(*images.destination, *images.source, r, 50);
                    kiv_gd_copy_resized(*images.destination, *images.source, r, c, INT_MAX);
                }
            }
        }
    });
    // Only the part over the small destination can cost time; going through the whole width would
    // take far longer.
    EXPECT_LT(spent, 1.0);
}

}  // namespace
}  // namespace kiv
