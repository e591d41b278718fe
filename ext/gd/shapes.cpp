#include "ext/gd/shapes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/bailout.h"
#include "ext/gd/arithmetic.h"
#include "ext/gd/lines.h"

namespace kiv {
namespace {

// Where the edge from `from` to `to` (from.y < to.y) crosses row y: libgd takes the product in int, the
// quotient in float and the rest in double. The product is taken in 64 bits, which is the same wherever
// libgd's fits.
int crossing(gdPoint from, gdPoint to, int y) {
    const std::int64_t product = (std::int64_t{y} - from.y) * (std::int64_t{to.x} - from.x);
    const float quotient = static_cast<float>(product) / static_cast<float>(std::int64_t{to.y} - from.y);
    return saturating_trunc<int>(quotient + 0.5 + from.x);
}

}  // namespace

void kiv_gd_rectangle(gdImage& image, int x1, int y1, int x2, int y2, int colour) {
    if (x1 == x2 && y1 == y2) return gdImageSetPixel(&image, x1, y1, colour);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 < x1) std::swap(x1, x2);
    if (x1 == x2 || y1 == y2) return kiv_gd_line(image, x1, y1, x2, y2, colour);
    kiv_gd_line(image, x1, y1, x2, y1, colour);
    kiv_gd_line(image, x1, y2, x2, y2, colour);
    kiv_gd_line(image, x1, y1 + 1, x1, y2 - 1, colour);
    kiv_gd_line(image, x2, y1 + 1, x2, y2 - 1, colour);
}

void kiv_gd_filled_rectangle(gdImage& image, int x1, int y1, int x2, int y2, int colour) {
    if (x1 == x2 && y1 == y2) return gdImageSetPixel(&image, x1, y1, colour);
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), image.sx - 1);
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), image.sy - 1);
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            vorn_poll_interrupt();
            gdImageSetPixel(&image, x, y, colour);
        }
    }
}

void kiv_gd_filled_polygon(gdImage& image, std::span<const gdPoint> points, int colour) {
    if (points.empty()) return;
    const int fill = colour == gdAntiAliased ? image.AA_color : colour;
    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(), [](gdPoint a, gdPoint b) { return a.y < b.y; });
    const int top = lowest->y, bottom = highest->y;
    if (points.size() > 1 && top == bottom) {
        // libgd's scan for the ends moves the right end only where a point is not left of the left one.
        int left = points.front().x, right = left;
        for (const gdPoint& point : points.subspan(1)) {
            if (point.x < left) {
                left = point.x;
            } else if (point.x > right) {
                right = point.x;
            }
        }
        return kiv_gd_line(image, left, top, right, top, colour);
    }
    std::vector<int> crossings;
    for (int y = std::max(top, image.cy1); y <= std::min(bottom, image.cy2); ++y) {
        vorn_poll_interrupt();
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            gdPoint from = points[i == 0 ? points.size() - 1 : i - 1], to = points[i];
            if (from.y == to.y) continue;
            if (from.y > to.y) std::swap(from, to);
            if (y >= from.y && y < to.y) {
                crossings.push_back(crossing(from, to, y));
            } else if (y == bottom && y == to.y) {
                crossings.push_back(to.x);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            kiv_gd_line(image, crossings[i], y, crossings[i + 1], y, fill);
    }
    // The border again, which libgd draws anti-aliased on images in full colour.
    if (colour == gdAntiAliased) kiv_gd_polygon_outline(image, points, colour);
}

}  // namespace kiv
