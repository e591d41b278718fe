#include "ext/gd/copying.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/core/bailout.h"
#include "ext/gd/arithmetic.h"

namespace kiv {
namespace {

using Coordinate = std::int64_t;

// One axis of a copy: `length` destination pixels from `start`, taken from `source_length` source pixels
// from `source_start`.
struct Axis {
    Coordinate start;
    Coordinate length;
    Coordinate source_start;
    Coordinate source_length;

    // The destination offsets that fall inside an image of `size` pixels.
    Coordinate first() const { return std::max<Coordinate>(0, -start); }
    Coordinate end(int size) const { return std::min(length, size - start); }

    // The source pixel whose run holds offset u: the largest k with floor(length·k / source_length) <= u.
    Coordinate source_of(Coordinate u) const { return source_start + ((u + 1) * source_length - 1) / length; }
};

// Both axes of a copy.
struct Axes {
    Axis across;
    Axis down;
};

int source_pixel(const gdImage& source, Coordinate x, Coordinate y) {
    const bool inside = x >= source.cx1 && x <= source.cx2 && y >= source.cy1 && y <= source.cy2;
    return inside ? source.pixels[y][x] : 0;
}

// Calls paint(x, y, c) for each destination pixel inside the image, row by row, with its source colour c,
// except where c is the source's transparent colour.
template <class Paint>
void for_each_pixel(gdImage& destination, const gdImage& source, const Axes& axes, Paint paint) {
    const auto& [across, down] = axes;
    if (across.length <= 0 || down.length <= 0 || across.source_length <= 0 || down.source_length <= 0)
        return;
    const Coordinate right = across.end(destination.sx);
    const Coordinate bottom = down.end(destination.sy);
    for (Coordinate v = down.first(); v < bottom; ++v) {
        vorn_poll_interrupt();
        const Coordinate source_y = down.source_of(v);
        for (Coordinate u = across.first(); u < right; ++u) {
            const int c = source_pixel(source, across.source_of(u), source_y);
            if (c != source.transparent)
                paint(static_cast<int>(across.start + u), static_cast<int>(down.start + v), c);
        }
    }
}

// A copy at the same size: each destination pixel takes the source pixel at the same offset.
Axes one_to_one(const CopyRectangle& r) {
    return {{r.destination_x, r.width, r.source_x, r.width},
            {r.destination_y, r.height, r.source_y, r.height}};
}

// gdImageCopy's and gdImageCopyResized's colours: each source colour resolved once, as it is first met.
void copy_pixels(gdImage& destination, gdImage& source, const Axes& axes) {
    std::array<int, gdMaxColors> mapped;
    mapped.fill(-1);
    for_each_pixel(destination, source, axes, [&](int x, int y, int c) {
        if (mapped[c] == -1) {
            mapped[c] = &destination == &source
                            ? c
                            : gdImageColorResolveAlpha(&destination, source.red[c], source.green[c],
                                                       source.blue[c], source.alpha[c]);
        }
        gdImageSetPixel(&destination, x, y, mapped[c]);
    });
}

// What libgd's merges assign to an int component: percent of the source's and the rest of `other`.
int blended(int source, double other, int percent) {
    return saturating_trunc<int>(source * (percent / 100.0) + other * ((100 - percent) / 100.0));
}

}  // namespace

void kiv_gd_copy(gdImage& destination, gdImage& source, const CopyRectangle& rectangle) {
    copy_pixels(destination, source, one_to_one(rectangle));
}

void kiv_gd_copy_merge(gdImage& destination, gdImage& source, const CopyRectangle& rectangle, int percent) {
    for_each_pixel(destination, source, one_to_one(rectangle), [&](int x, int y, int c) {
        int colour = c;
        if (&destination != &source) {
            const int d = destination.pixels[y][x];
            colour = gdImageColorResolve(&destination, blended(source.red[c], destination.red[d], percent),
                                         blended(source.green[c], destination.green[d], percent),
                                         blended(source.blue[c], destination.blue[d], percent));
        }
        gdImageSetPixel(&destination, x, y, colour);
    });
}

void kiv_gd_copy_merge_gray(gdImage& destination, gdImage& source, const CopyRectangle& rectangle,
                            int percent) {
    for_each_pixel(destination, source, one_to_one(rectangle), [&](int x, int y, int c) {
        int colour = c;
        if (&destination != &source || percent != 100) {
            const int d = destination.pixels[y][x];
            // libgd keeps the grey in a float.
            const float grey =
                static_cast<float>(0.29900 * destination.red[d] + 0.58700 * destination.green[d] +
                                   0.11400 * destination.blue[d]);
            const int red = blended(source.red[c], grey, percent);
            const int green = blended(source.green[c], grey, percent);
            const int blue = blended(source.blue[c], grey, percent);
            colour = gdImageColorExact(&destination, red, green, blue);
            if (colour == -1) colour = gdImageColorAllocate(&destination, red, green, blue);
            if (colour == -1) colour = gdImageColorClosest(&destination, red, green, blue);
        }
        gdImageSetPixel(&destination, x, y, colour);
    });
}

void kiv_gd_copy_resized(gdImage& destination, gdImage& source, const CopyRectangle& rectangle,
                         int source_width, int source_height) {
    copy_pixels(destination, source,
                {{rectangle.destination_x, rectangle.width, rectangle.source_x, source_width},
                 {rectangle.destination_y, rectangle.height, rectangle.source_y, source_height}});
}

}  // namespace kiv
