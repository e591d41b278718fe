#include "ext/gd/lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/bailout.h"
#include "ext/gd/arithmetic.h"

namespace kiv {
namespace {

using Coordinate = std::int64_t;

Coordinate truncated(double number) {
    return static_cast<Coordinate>(number);  // the operands below keep every product within ±2^35
}

// libgd's clip_1d, which clips the axis `a` to [low, high] and moves `b` along the line, with its double
// slope and its truncations (one of them truncates the sum, the others the product). The coordinates that
// reach it are 32-bit, so nothing here leaves 64 bits.
bool clip_axis(Coordinate& a0, Coordinate& b0, Coordinate& a1, Coordinate& b1, Coordinate low,
               Coordinate high) {
    const auto slope = [&] { return static_cast<double>(b1 - b0) / static_cast<double>(a1 - a0); };
    if (a0 < low) {
        if (a1 < low) return false;
        const double m = slope();
        b0 -= truncated(m * static_cast<double>(a0 - low));
        a0 = low;
        if (a1 > high) {
            b1 = truncated(static_cast<double>(b1) + m * static_cast<double>(high - a1));
            a1 = high;
        }
        return true;
    }
    if (a0 > high) {
        if (a1 > high) return false;
        const double m = slope();
        b0 += truncated(m * static_cast<double>(high - a0));
        a0 = high;
        if (a1 < low) {
            b1 -= truncated(m * static_cast<double>(a1 - low));
            a1 = low;
        }
        return true;
    }
    if (a1 > high) {
        b1 += truncated(slope() * static_cast<double>(high - a1));
        a1 = high;
    } else if (a1 < low) {
        b1 -= truncated(slope() * static_cast<double>(a1 - low));
        a1 = low;
    }
    return true;
}

// A point of the walk, named by the axis along which the line runs further.
struct Point {
    Coordinate major;
    Coordinate minor;
};

// Bresenham's walk as libgd takes it: from the end with the smaller major coordinate, one major step at a
// time, with a minor step whenever the error term is not negative. `jump` reaches any step in closed form.
class Walk {
public:
    Walk(Point start, Coordinate major_length, Coordinate minor_length, int minor_step)
        : start_(start),
          point_(start),
          major_length_(major_length),
          minor_length_(minor_length),
          minor_step_(minor_step),
          error_(2 * minor_length - major_length) {}

    const Point& point() const { return point_; }

    void step() {
        ++point_.major;
        if (error_ < 0) {
            error_ += 2 * minor_length_;
        } else {
            point_.minor += minor_step_;
            error_ += 2 * (minor_length_ - major_length_);
        }
    }

    // After k steps the minor coordinate has moved floor((2·minor·k + major) / (2·major)) times.
    void jump(Coordinate k) {
        if (major_length_ == 0) return;
        const __int128 moves =
            (static_cast<__int128>(2 * minor_length_) * k + major_length_) / (2 * major_length_);
        point_ = {start_.major + k, start_.minor + minor_step_ * static_cast<Coordinate>(moves)};
        error_ = static_cast<Coordinate>(static_cast<__int128>(2 * minor_length_) * (k + 1) - major_length_ -
                                         static_cast<__int128>(2 * major_length_) * moves);
    }

private:
    Point start_;
    Point point_;
    Coordinate major_length_;
    Coordinate minor_length_;
    int minor_step_;
    Coordinate error_;
};

// The walk from (x1, y1) to (x2, y2), and how to turn its points back into pixels.
struct Line {
    bool steep;
    Walk walk;
    Coordinate length;

    static Line between(Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2) {
        const Coordinate dx = std::abs(x2 - x1);
        const Coordinate dy = std::abs(y2 - y1);
        const bool steep = dy > dx;
        const Point from = steep ? Point{y1, x1} : Point{x1, y1};
        const Point to = steep ? Point{y2, x2} : Point{x2, y2};
        const bool reversed = from.major > to.major;
        const Point start = reversed ? to : from;
        const int minor_step = (to.minor - from.minor) * (reversed ? -1 : 1) > 0 ? 1 : -1;
        const Coordinate major = steep ? dy : dx;
        const Coordinate minor = steep ? dx : dy;
        return {steep, Walk(start, major, minor, minor_step), major};
    }

    void set_pixel(gdImage& image, int colour) const {
        const Point& point = walk.point();
        const Coordinate x = steep ? point.minor : point.major;
        const Coordinate y = steep ? point.major : point.minor;
        gdImageSetPixel(&image, static_cast<int>(x), static_cast<int>(y), colour);
    }
};

// The dash pattern: the step counter starts at 0 and is raised before each pixel, and the pen changes at 4.
constexpr Coordinate dash_size = gdDashSize;

bool dash_is_on(Coordinate step) {
    return (step + 1) / dash_size % 2 == 0;
}

// The steps among the first `steps` that draw.
Coordinate dashes_on_before(Coordinate steps) {
    return steps / (2 * dash_size) * dash_size + std::min(steps % (2 * dash_size), dash_size - 1);
}

bool draws_with_style(const gdImage& image, int colour) {
    return (colour == gdStyled || colour == gdStyledBrushed) && image.style != nullptr &&
           image.styleLength > 0;
}

void skip_style(gdImage& image, int colour, Coordinate pixels) {
    if (!draws_with_style(image, colour)) return;
    image.stylePos = static_cast<int>((image.stylePos + pixels % image.styleLength) % image.styleLength);
}

// How far outside the image a pixel can still paint into it: a brush reaches half its size either way, and a
// style may hold the brushed colour.
Coordinate reach(const gdImage& image, int colour) {
    if (colour >= 0 || image.brush == nullptr) return 0;
    return std::max(image.brush->sx, image.brush->sy);
}

struct DegreeTable {
    std::array<int, 360> cosine;
    std::array<int, 360> sine;
};

// libgd's tables of 1024·cos and 1024·sin for each whole degree, truncated toward zero. Where the value is a
// whole number (±512 at 30°, 120° ...) the double comes out a hair short of it, so it is nudged away from
// zero before the truncation.
const DegreeTable& degrees() {
    static const DegreeTable table = [] {
        DegreeTable built{};
        const auto scaled = [](double value) {
            const double times = 1024 * value;
            return static_cast<int>(std::trunc(times + std::copysign(1e-9, times)));
        };
        for (int degree = 0; degree < 360; ++degree) {
            const double radians = degree * radians_per_degree;
            built.cosine[degree] = scaled(std::cos(radians));
            built.sine[degree] = scaled(std::sin(radians));
        }
        return built;
    }();
    return table;
}

}  // namespace

void kiv_gd_line(gdImage& image, int x1, int y1, int x2, int y2, int colour) {
    if (colour == gdAntiAliased) colour = image.AA_color;  // what libgd does for a palette image
    Coordinate ax = x1, ay = y1, bx = x2, by = y2;
    if (!clip_axis(ax, ay, bx, by, image.cx1, image.cx2)) return;
    if (!clip_axis(ay, ax, by, bx, image.cy1, image.cy2)) return;
    Line line = Line::between(ax, ay, bx, by);
    // A straight line runs from its lower end, as libgd's HLine and VLine do; so does the walk.
    line.set_pixel(image, colour);
    for (Coordinate k = 0; k < line.length; ++k) {
        vorn_poll_interrupt();  // a brush makes each pixel cost as much as its area
        line.walk.step();
        line.set_pixel(image, colour);
    }
}

void kiv_gd_dashed_line(gdImage& image, int x1, int y1, int x2, int y2, int colour) {
    Line line = Line::between(x1, y1, x2, y2);
    const Coordinate start = line.walk.point().major;
    const Coordinate margin = reach(image, colour);
    const Coordinate low = -margin;
    const Coordinate high = (line.steep ? image.sy : image.sx) - 1 + margin;
    const Coordinate first = std::max<Coordinate>(0, low - start);
    const Coordinate last = std::min(line.length, high - start);
    const Coordinate all_on = dashes_on_before(line.length + 1);
    if (first > last) {
        skip_style(image, colour, all_on);
        return;
    }
    skip_style(image, colour, dashes_on_before(first));
    line.walk.jump(first);
    for (Coordinate k = first;; ++k) {
        vorn_poll_interrupt();
        if (dash_is_on(k)) line.set_pixel(image, colour);
        if (k == last) break;
        line.walk.step();
    }
    skip_style(image, colour, all_on - dashes_on_before(last + 1));
}

void kiv_gd_arc(gdImage& image, int cx, int cy, int width, int height, int start, int end, int colour) {
    Coordinate from = start, to = end;
    if (start % 360 == end % 360) {
        from = 0;
        to = 360;
    } else {
        if (from > 360) from %= 360;
        if (to > 360) to %= 360;
        if (from < 0) from = (from % 360 + 360) % 360;
        if (to < from) to += (from - to + 359) / 360 * 360;
        if (from == to) {
            from = 0;
            to = 360;
        }
    }
    const DegreeTable& table = degrees();
    int last_x = 0, last_y = 0;
    for (Coordinate degree = from; degree <= to; ++degree) {
        // libgd computes in long and keeps the low 32 bits.
        const int x = static_cast<int>(Coordinate{table.cosine[degree % 360]} * width / 2048 + cx);
        const int y = static_cast<int>(Coordinate{table.sine[degree % 360]} * height / 2048 + cy);
        if (degree != from) kiv_gd_line(image, last_x, last_y, x, y, colour);
        last_x = x;
        last_y = y;
    }
}

void kiv_gd_polygon_outline(gdImage& image, std::span<const gdPoint> points, int colour) {
    if (points.empty()) return;
    kiv_gd_line(image, points.front().x, points.front().y, points.back().x, points.back().y, colour);
    for (size_t i = 1; i < points.size(); ++i) {
        kiv_gd_line(image, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour);
    }
}

}  // namespace kiv
