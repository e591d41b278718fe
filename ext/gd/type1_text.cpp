// Type 1 strings: their layout, their box, and their anti-aliased drawing a tile at a time.
#include "ext/gd/type1_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/bailout.h"
#include "ext/gd/freetype_library.h"
#include "ext/gd/outline_raster.h"

namespace kiv {
namespace {

// Draws a string by counting covered subpixels and turning each count into a ramp colour.
// kiv_t1_ramp comes first, since it fixes both the colours and the subpixels per pixel;
// kiv_t1_draw_text then builds a PsDrawing, takes its box and paints what of that box lies in the
// image. Measuring and painting both walk the string through each_glyph and lay_out, so they agree
// on where every glyph stands. Work goes tile by tile, which bounds the coverage buffer at 2048 by
// 2048 bytes however large the text is.
constexpr std::int64_t tile = 512;  // image pixels each way, so that 16 steps make 2048 subpixels

// Where each glyph of the string stands on the baseline, in character units before the font's matrix. With
// no tightness the string is set as a whole, with the space slot's width and kerning; with tightness it is
// composed a character at a time, each move divided by extend, since the font's matrix extends it again.
template <class Visit>
void lay_out(Type1Font& font, std::string_view text, Long space, Long tightness, Visit&& visit) {
    const double extend = font.extend();
    // Kerning and spacing are in extended units, but the pen is extended later by the font's
    // matrix: with an extend of 2, a space of 100 must add 50 here. An extend of 0 would divide by
    // zero, so such moves count as nothing.
    const auto unextended = [&](double v) { return extend == 0 ? 0 : v / extend; };
    double pen = 0;
    if (tightness == 0) {
        const int space_code = font.space_code();
        for (size_t i = 0; i < text.size(); ++i) {
            vorn_poll_interrupt();
            const auto c = static_cast<unsigned char>(text[i]);
            // The space slot only moves the pen and is not visited. With no slot the code is -1,
            // which no byte equals.
            if (c == space_code) {
                pen += font.advance(c) + unextended(space);
                continue;
            }
            visit(c, pen);
            pen += font.advance(c);
            if (i + 1 < text.size())
                pen +=
                    unextended(static_cast<double>(font.kerning(c, static_cast<unsigned char>(text[i + 1]))));
        }
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        vorn_poll_interrupt();
        const auto c = static_cast<unsigned char>(text[i]);
        if (i > 0) {
            const auto previous = static_cast<unsigned char>(text[i - 1]);
            // The move before a character joins its kerning with the one before it, the tightness,
            // and the extra space if that one was a blank. Nothing is added before the first
            // character.
            const std::int64_t kern = font.kerning(previous, c) + (previous == blank ? space : 0) + tightness;
            // Only this correction is truncated, the advances are not: 100 at an extend of 1.5
            // gives 66.
            pen += std::trunc(unextended(static_cast<double>(kern)));
        }
        visit(c, pen);
        pen += font.advance(c);
    }
}

std::int64_t floor_of(double v) {
    return saturating_trunc(std::floor(v));
}
std::int64_t ceil_of(double v) {
    return saturating_trunc(std::ceil(v));
}

class PsDrawing {
public:
    PsDrawing(Type1Font& font, std::string_view text, Long size, Long space, Long tightness, double angle,
              int subpixels)
        : font_(font), text_(text), space_(space), tightness_(tightness), subpixels_(subpixels) {
        // From character units to 1/64 of a subpixel. At size 20 with 4 subpixels the scale is
        // 5.12, so an advance of 500 becomes 2560, which is 40 subpixels or 10 pixels.
        const double scale = static_cast<double>(size) / 1000 * subpixels * 64;
        const double c = angle == 0 ? 1 : std::cos(angle * radians_per_degree);
        const double s = angle == 0 ? 0 : std::sin(angle * radians_per_degree);
        device_ = {.xx = scale * c, .xy = -scale * s, .yx = scale * s, .yy = scale * c};
    }

    // The rendered string's box in pixels, from its outlines.
    PixelBox box() {
        std::optional<DeviceBox> all;
        each_glyph([&](const DeviceOutline& /*glyph*/, const DeviceBox& b) { unite(all, b); });
        // The sum is a single test for all four edges, as an infinity or NaN in any of them makes
        // it not finite. The empty box returned then, or for a string without outlines, gives
        // draw() nothing to paint.
        if (!all || !std::isfinite(all->x_min + all->x_max + all->y_min + all->y_max)) return {};
        const double unit = 64.0 * subpixels_;
        return {floor_of(all->x_min / unit), floor_of(all->y_min / unit), ceil_of(all->x_max / unit),
                ceil_of(all->y_max / unit)};
    }

    // Paints the part of `box` that lies in the image, a tile at a time. False when memory ran out.
    bool draw(gdImagePtr image, const PixelBox& box, std::int64_t x, std::int64_t y, const Ramp& ramp) {
        // Clipping to the image comes before tiling, so text far larger than the image costs no
        // extra tiles, and coordinates that reach the pixel calls fit an int.
        const std::int64_t x0 = std::max<std::int64_t>(saturating_sum(x, box.left), 0);
        const std::int64_t x1 = std::min<std::int64_t>(saturating_sum(x, box.right), image->sx);
        // The box grows upwards from the baseline and image rows grow downwards, so the ascent
        // gives the top row and the descent the bottom one.
        const std::int64_t y0 = std::max<std::int64_t>(saturating_sum(y, -box.ascent), 0);
        const std::int64_t y1 = std::min<std::int64_t>(saturating_sum(y, -box.descent), image->sy);
        for (std::int64_t top = y0; top < y1; top += tile) {
            for (std::int64_t left = x0; left < x1; left += tile) {
                if (!draw_tile(image, x, y, left, std::min(left + tile, x1), top, std::min(top + tile, y1),
                               ramp))
                    return false;
            }
        }
        return true;
    }

private:
    template <class Visit>
    void each_glyph(Visit&& visit) {
        // The layout is run again for the box and for every tile, with the font's cache supplying
        // the outlines. Glyphs without an outline, such as a blank, have no box and are not
        // visited.
        lay_out(font_, text_, space_, tightness_, [&](unsigned char c, double pen) {
            // A subpixel is covered when its centre is inside, whatever the window: no drop-out control.
            DeviceOutline glyph{.flags = FT_OUTLINE_IGNORE_DROPOUTS};
            font_.add_outline(glyph, c, pen, device_);
            if (const std::optional<DeviceBox> b = exact_box(glyph)) visit(glyph, *b);
        });
    }

    bool draw_tile(gdImagePtr image, std::int64_t x, std::int64_t y, std::int64_t x0, std::int64_t x1,
                   std::int64_t y0, std::int64_t y1, const Ramp& ramp) {
        const int n = subpixels_;
        // The tile in subpixels of the device, whose rows grow upwards from the baseline.
        const std::int64_t tx0 = (x0 - x) * n, tx1 = (x1 - x) * n;
        // The top row maps to the highest subpixels. With y = 100, rows 90 to 95 and n = 2, the
        // tile spans heights 10 to 20.
        const std::int64_t ty0 = (y - y1) * n, ty1 = (y - y0) * n;
        const auto width = static_cast<size_t>(tx1 - tx0);
        std::vector<unsigned char> covered(width * static_cast<size_t>(ty1 - ty0));
        bool rendered = true;
        each_glyph([&](const DeviceOutline& glyph, const DeviceBox& b) {
            // The glyph's box cut to the tile, so that only the overlap is rendered and glyphs
            // outside cost nothing.
            const std::int64_t gx0 = std::max(floor_of(b.x_min / 64), tx0);
            const std::int64_t gx1 = std::min(ceil_of(b.x_max / 64), tx1);
            const std::int64_t gy0 = std::max(floor_of(b.y_min / 64), ty0);
            const std::int64_t gy1 = std::min(ceil_of(b.y_max / 64), ty1);
            if (!rendered || gx0 >= gx1 || gy0 >= gy1) return;
            const std::optional<Raster> raster = render_window(
                kiv_gd_freetype(), glyph, static_cast<double>(gx0) * 64, static_cast<double>(gy0) * 64,
                static_cast<int>(gx1 - gx0), static_cast<int>(gy1 - gy0), Coverage::mono);
            if (!raster) {
                // The walk cannot be stopped from here; the flag makes the remaining glyphs return
                // early. This tile then paints nothing, though earlier tiles stay painted.
                rendered = false;
                return;
            }
            for (int row = 0; row < raster->rows; ++row) {
                // Raster rows run downwards from gy1, the tile's from ty1. With ty1 = 20 and gy1 =
                // 16 the glyph starts in row 4 of the tile.
                const auto tile_row = static_cast<size_t>(ty1 - gy1 + row);
                for (int column = 0; column < raster->width; ++column) {
                    // Combined with OR, not added, so a subpixel under two overlapping glyphs
                    // counts once and the level stays within the ramp.
                    covered[tile_row * width + static_cast<size_t>(gx0 - tx0 + column)] |=
                        raster->at(column, row);
                }
            }
        });
        if (!rendered) return false;
        for (std::int64_t column = x0; column < x1; ++column) {
            for (std::int64_t row = y0; row < y1; ++row) {
                int level = 0;
                for (int i = 0; i < n; ++i) {
                    const size_t line = static_cast<size_t>((row - y0) * n + i) * width;
                    for (int j = 0; j < n; ++j)
                        level += covered[line + static_cast<size_t>((column - x0) * n + j)];
                }
                // Level 0 leaves the image's pixel as it was; level 1 takes the first colour, and
                // a fully covered pixel the last.
                if (level > 0)
                    gdImageSetPixel(image, static_cast<int>(column), static_cast<int>(row),
                                    ramp.colours[level - 1]);
            }
        }
        return true;
    }

    Type1Font& font_;
    std::string_view text_;
    Long space_;
    Long tightness_;
    int subpixels_;
    Affine device_;
};

}  // namespace

Ramp kiv_t1_ramp(gdImagePtr image, Long foreground, Long background, int steps) {
    // The steps equal the subpixels in a pixel: 2 by 2 for 4 steps, 4 by 4 for 16.
    Ramp ramp{.steps = steps, .subpixels = steps == 4 ? 2 : 4};
    const auto step = [&](const int* component, int i) {
        const double from = component[background];
        const double to = component[foreground];
        // The background itself is not in the ramp, and the last step is the foreground. From 255
        // to 0 in 4 steps the values are 191, 127, 63 and 0.
        return saturating_trunc<int>(from + (to - from) / steps * (i + 1));
    };
    for (int i = 0; i < steps; ++i) {
        // gd returns an existing equal colour, else allocates one, else gives the closest, so a
        // full palette still yields a usable ramp.
        ramp.colours[i] =
            gdImageColorResolve(image, step(image->red, i), step(image->green, i), step(image->blue, i));
    }
    return ramp;
}

std::optional<PixelBox> kiv_t1_draw_text(gdImagePtr image, Type1Font& font, const Type1Text& request,
                                         const Ramp& ramp) {
    PsDrawing drawing(font, request.text, request.size, request.space, request.tightness, request.angle,
                      ramp.subpixels);
    // The box returned is that of the whole string relative to its origin, not the part clipped to
    // the image.
    const PixelBox box = drawing.box();
    if (!drawing.draw(image, box, request.x, request.y, ramp)) return std::nullopt;
    return box;
}

}  // namespace kiv
