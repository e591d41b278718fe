// Outlines in device space and their rasterising, for TrueType and Type 1 text at any size.
//
// FreeType refuses to rasterise an outline whose coordinates pass 2^24 in 26.6 units, and a script can ask
// for glyphs far larger than that. So points are held as doubles, and only the part of an outline that can
// reach the pixels asked for is handed to FreeType: a large outline is first clipped to a little more than
// that window.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kiv {

struct DevicePoint {
    double x = 0;
    double y = 0;
};

// x' = xx·x + xy·y + dx, y' = yx·x + yy·y + dy.
struct Affine {
    double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;

    DevicePoint apply(double u, double v) const { return {xx * u + xy * v + dx, yx * u + yy * v + dy}; }
    DevicePoint apply(DevicePoint p) const { return apply(p.x, p.y); }
    DevicePoint apply(FT_Pos x, FT_Pos y) const {
        return apply(static_cast<double>(x), static_cast<double>(y));
    }
};

// A closed path of lines (degree 1), conic (2) and cubic (3) arcs in 26.6 units, y growing upwards.
struct OutlineSegment {
    int degree = 1;
    std::array<DevicePoint, 4> points;  // the start, the control points, then the end at [degree]

    DevicePoint start() const { return points[0]; }
    DevicePoint end() const { return points[degree]; }
};

struct DeviceOutline {
    std::vector<std::vector<OutlineSegment>> contours;
    int flags = FT_OUTLINE_NONE;  // the fill rule and drop-out control of the source

    bool empty() const { return contours.empty(); }

    // FreeType's own points, when the outline is one of its outlines unchanged: rasterised as they are, since
    // decomposing them rounds the implied points between two conic controls.
    struct Source {
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> ends;
    };
    std::optional<Source> source;

    // Adds the outline's contours, each point through `transform`.
    void add(const FT_Outline& outline, const Affine& transform);
    void add(const DeviceOutline& outline, const Affine& transform);
};

struct DeviceBox {
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// Makes `box` hold `other` as well; an empty box becomes `other`.
inline void unite(std::optional<DeviceBox>& box, const DeviceBox& other) {
    if (!box) {
        box = other;
        return;
    }
    box->x_min = std::min(box->x_min, other.x_min);
    box->y_min = std::min(box->y_min, other.y_min);
    box->x_max = std::max(box->x_max, other.x_max);
    box->y_max = std::max(box->y_max, other.y_max);
}

// The extremes of the path itself (not of its control points); none for an empty outline.
std::optional<DeviceBox> exact_box(const DeviceOutline& outline);

enum class Coverage { mono, grey };

// One byte a pixel, the top row first: 0 or 1 for mono, 0 to 255 for grey.
struct Raster {
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> levels;

    unsigned char at(int column, int row) const {
        return levels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
    }
};

// The widest window that render_window takes, in pixels, and the most pixels it holds.
constexpr std::int64_t widest_window = 1 << 16;
constexpr std::int64_t largest_window = 1 << 22;

// The `width` × `rows` pixels whose lower left corner lies at (left, bottom) of the outline's space.
// None when FreeType fails or memory runs out.
std::optional<Raster> render_window(FT_Library library, const DeviceOutline& outline, double left,
                                    double bottom, int width, int rows, Coverage coverage);

}  // namespace kiv
