// Outlines in device space, clipped to what can be seen and rasterised by FreeType.
#include "ext/gd/outline_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace kiv {
namespace {

// Beyond this (131072 pixels) an outline is clipped before FreeType sees it, which refuses twice as much.
constexpr double clip_threshold = 1 << 23;

// FreeType 2.12 counts the points of an outline in a short.
constexpr size_t most_points = SHRT_MAX;

// Deep enough to bring any arc that a double can hold down to a fraction of a unit.
constexpr int deepest_split = 64;

// The state that FreeType hands back to the callbacks through its user pointer. FreeType passes
// just the new points of a segment, so pen remembers where the last one ended, already in device
// space. The references tie it to a single call of DeviceOutline::add.
struct Building {
    DeviceOutline& outline;
    const Affine& transform;
    DevicePoint pen;

    // Takes as many points as the degree, the last being the end point. A conic with control C and
    // end E, drawn from pen P, is stored as {P, C, E} and leaves the pen at E. A contour must
    // already be open, which holds because FreeType calls move_to first.
    void segment(int degree, std::initializer_list<const FT_Vector*> points) {
        OutlineSegment piece{.degree = degree};
        piece.points[0] = pen;
        int i = 1;
        for (const FT_Vector* point : points) piece.points[i++] = transform.apply(point->x, point->y);
        pen = piece.end();
        outline.contours.back().push_back(piece);
    }
};

Building& building(void* user) {
    return *static_cast<Building*>(user);
}

// Returning 0 tells FreeType to go on; any other value would stop the decomposition. With shift
// and delta at 0 the coordinates arrive unscaled. FreeType closes a contour by drawing back to its
// start, so no callback has to do it.
constexpr FT_Outline_Funcs decomposer = {
    .move_to =
        [](const FT_Vector* to, void* user) {
            Building& b = building(user);
            // A contour that gets no segment after this stays empty until add removes it.
            b.outline.contours.emplace_back();
            b.pen = b.transform.apply(to->x, to->y);
            return 0;
        },
    .line_to =
        [](const FT_Vector* to, void* user) {
            building(user).segment(1, {to});
            return 0;
        },
    .conic_to =
        [](const FT_Vector* control, const FT_Vector* to, void* user) {
            building(user).segment(2, {control, to});
            return 0;
        },
    .cubic_to =
        [](const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
            building(user).segment(3, {control1, control2, to});
            return 0;
        },
    .shift = 0,
    .delta = 0,
};

DevicePoint midpoint(DevicePoint a, DevicePoint b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// De Casteljau at t = 1/2.
std::pair<OutlineSegment, OutlineSegment> halves(const OutlineSegment& s) {
    OutlineSegment first{.degree = s.degree};
    OutlineSegment second{.degree = s.degree};
    std::array<DevicePoint, 4> level = s.points;
    first.points[0] = level[0];
    second.points[s.degree] = level[s.degree];
    // Each pass replaces the points by the midpoints of neighbours: the first one left belongs to
    // the first half, the last one to the second half, filled from its end backwards. Coordinates
    // 0, 8, 8 become 4, 8 and then 6, which gives the halves 0, 4, 6 and 6, 8, 8. Going upwards in
    // i matters, since level[i + 1] must still hold the previous pass's value.
    for (int step = 1; step <= s.degree; ++step) {
        for (int i = 0; i + step <= s.degree; ++i) level[i] = midpoint(level[i], level[i + 1]);
        first.points[step] = level[0];
        second.points[s.degree - step] = level[s.degree - step];
    }
    return {first, second};
}

// One side of the window: the points with coordinate `axis` on the kept side of `bound`.
struct HalfPlane {
    bool vertical;  // compares x
    double bound;
    bool keeps_below;

    double coordinate(DevicePoint p) const { return vertical ? p.x : p.y; }
    // A point exactly on the bound counts as inside for either direction, so projected points are
    // inside as well.
    bool inside(DevicePoint p) const { return keeps_below ? coordinate(p) <= bound : coordinate(p) >= bound; }
    DevicePoint projected(DevicePoint p) const {
        if (inside(p)) return p;
        return vertical ? DevicePoint{bound, p.y} : DevicePoint{p.x, bound};
    }
};

// Sutherland and Hodgman's clipping, which keeps the winding number of every point inside the half-plane:
// what lies outside runs along the boundary instead.
void clip_segment(const OutlineSegment& s, const HalfPlane& side, int depth,
                  std::vector<OutlineSegment>& out) {
    const auto begin = s.points.begin();
    // The array has room for a cubic; just the first degree + 1 points mean anything.
    const auto end = begin + s.degree + 1;
    // A Bézier curve stays within the convex hull of its points, so testing the points, controls
    // included, settles the whole curve when they all fall on one side.
    const bool all_inside = std::all_of(begin, end, [&](DevicePoint p) { return side.inside(p); });
    const bool all_outside = std::none_of(begin, end, [&](DevicePoint p) { return side.inside(p); });
    if (all_inside) return out.push_back(s);
    const auto line = [&](DevicePoint a, DevicePoint b) { out.push_back({.degree = 1, .points = {a, b}}); };
    // The straight run between the projected ends keeps the contour connected to its neighbours.
    if (all_outside) return line(side.projected(s.start()), side.projected(s.end()));
    // A curve that straddles the bound is halved until its pieces fall on one side or the depth
    // runs out; what still straddles then is treated as its chord. Pieces on one side return at
    // once, so the recursion follows just the crossings. The first half goes first to keep the
    // segments in drawing order.
    if (s.degree > 1 && depth < deepest_split) {
        const auto [first, second] = halves(s);
        clip_segment(first, side, depth + 1, out);
        clip_segment(second, side, depth + 1, out);
        return;
    }
    const DevicePoint a = s.start();
    const DevicePoint b = s.end();
    const double ca = side.coordinate(a);
    const double cb = side.coordinate(b);
    // This keeps the division below from dividing by zero. A straight line cannot get here with
    // equal coordinates, as both its ends would be on the same side; a curve at the depth limit
    // can, through its control points.
    if (ca == cb) return line(side.projected(a), side.projected(b));
    // The fraction of the way from a to b at which the bound is met: from 0 to 10 with the bound
    // at 4, t is 0.4. The crossing takes the bound itself as its coordinate, so rounding cannot
    // move it off the edge.
    const double t = (side.bound - ca) / (cb - ca);
    const DevicePoint crossing = side.vertical ? DevicePoint{side.bound, a.y + t * (b.y - a.y)}
                                               : DevicePoint{a.x + t * (b.x - a.x), side.bound};
    line(side.projected(a), crossing);
    line(crossing, side.projected(b));
}

DeviceOutline clipped(const DeviceOutline& outline, const DeviceBox& window) {
    const HalfPlane sides[] = {{true, window.x_min, false},
                               {true, window.x_max, true},
                               {false, window.y_min, false},
                               {false, window.y_max, true}};
    DeviceOutline result;
    for (const std::vector<OutlineSegment>& contour : outline.contours) {
        std::vector<OutlineSegment> current = contour;
        // Each side works on what the previous one left, so a point beyond a corner ends up on it:
        // with a window of 0 to 10 both ways, (15, 12) becomes (10, 12) and then (10, 10). Every
        // segment yields at least one, so no contour becomes empty. The result has no source and
        // no flags copied into it; the caller takes the flags from the original.
        for (const HalfPlane& side : sides) {
            std::vector<OutlineSegment> next;
            for (const OutlineSegment& s : current) clip_segment(s, side, 0, next);
            current = std::move(next);
        }
        result.contours.push_back(std::move(current));
    }
    return result;
}

// FreeType's own form of one batch of contours.
struct FreeTypeOutline {
    // Points and tags run in parallel, one tag for each point, while ends holds the index of the
    // last point of each contour.
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;

    void add(DevicePoint p, char tag, double dx, double dy) {
        // The shift is added before rounding to whole units, so a fractional shift still counts.
        // Halves round away from zero: 2.5 gives 3.
        points.push_back({std::lround(p.x + dx), std::lround(p.y + dy)});
        tags.push_back(tag);
    }

    // The view borrows the vectors' storage and is valid until one of them changes. The casts to
    // short hold because a batch is kept to most_points.
    FT_Outline view(int flags) {
        return {.n_contours = static_cast<short>(ends.size()),
                .n_points = static_cast<short>(points.size()),
                .points = points.data(),
                .tags = tags.data(),
                .contours = ends.data(),
                .flags = flags};
    }
};

// Must agree with what add_contour writes: the start once, then the controls and end of each
// segment. A line, a conic and a cubic make 1 + 1 + 2 + 3 = 7 points.
size_t point_count(const std::vector<OutlineSegment>& contour) {
    size_t count = 1;
    for (const OutlineSegment& s : contour) count += static_cast<size_t>(s.degree);
    return count;
}

// The contour must have a segment, since its start is read from the front. For a line the control
// loop does not run, so the tag chosen for it is unused.
void add_contour(FreeTypeOutline& target, const std::vector<OutlineSegment>& contour, double dx, double dy) {
    target.add(contour.front().start(), FT_CURVE_TAG_ON, dx, dy);
    for (const OutlineSegment& s : contour) {
        const char control = s.degree == 2 ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_CUBIC;
        for (int i = 1; i < s.degree; ++i) target.add(s.points[i], control, dx, dy);
        target.add(s.end(), FT_CURVE_TAG_ON, dx, dy);
    }
    target.ends.push_back(static_cast<short>(target.points.size() - 1));
}

bool render_batch(FT_Library library, FreeTypeOutline& batch, int flags, Raster& target, Coverage coverage) {
    if (batch.ends.empty()) return true;
    const bool mono = coverage == Coverage::mono;
    // Mono packs eight pixels to a byte, so a width of 10 needs (10 + 7) / 8 = 2 bytes a row. The
    // positive pitch makes FreeType put the top row first.
    const int pitch = mono ? (target.width + 7) / 8 : target.width;
    // The buffer has to start at zero, because FreeType draws into the bitmap without clearing it.
    std::vector<unsigned char> buffer(static_cast<size_t>(pitch) * static_cast<size_t>(target.rows));
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(target.rows);
    bitmap.width = static_cast<unsigned>(target.width);
    bitmap.pitch = pitch;
    bitmap.buffer = buffer.data();
    bitmap.num_grays = mono ? 2 : 256;
    bitmap.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    FT_Outline view = batch.view(flags);
    if (FT_Outline_Get_Bitmap(library, &view, &bitmap) != 0) return false;
    for (int row = 0; row < target.rows; ++row) {
        const unsigned char* line = buffer.data() + static_cast<size_t>(row) * static_cast<size_t>(pitch);
        unsigned char* levels =
            target.levels.data() + static_cast<size_t>(row) * static_cast<size_t>(target.width);
        for (int column = 0; column < target.width; ++column) {
            // The leftmost pixel is the highest bit: column 10 is read from byte 1, shifted right
            // by 5. Mono levels are thus 0 or 1, grey ones 0 to 255.
            const unsigned char level = mono ? (line[column / 8] >> (7 - column % 8)) & 1 : line[column];
            // Taking the greater level keeps what earlier batches drew, where plain assignment
            // would wipe it with this batch's blanks.
            levels[column] = std::max(levels[column], level);
        }
    }
    batch = {};
    return true;
}

}  // namespace

void DeviceOutline::add(const FT_Outline& outline, const Affine& transform) {
    // The original integer points are kept only while they describe the whole outline:
    // untransformed and the first to be added. A later add drops them, since they would lack its
    // contours.
    const bool unchanged = transform.xx == 1 && transform.xy == 0 && transform.yx == 0 && transform.yy == 1 &&
                           transform.dx == 0 && transform.dy == 0;
    if (unchanged && contours.empty() && outline.n_points > 0 && outline.n_contours > 0) {
        source = Source{{outline.points, outline.points + outline.n_points},
                        {outline.tags, outline.tags + outline.n_points},
                        {outline.contours, outline.contours + outline.n_contours}};
    } else {
        source.reset();
    }
    // The arrays copied here belong to vectors, so the flag that says FreeType owns them must not
    // be carried along.
    flags = outline.flags & ~FT_OUTLINE_OWNER;
    Building b{*this, transform, {}};
    FT_Outline decomposed = outline;
    FT_Outline_Decompose(&decomposed, &decomposer, &b);
    // Later steps read the front of a contour without checking, so empty ones must not remain.
    std::erase_if(contours, [](const std::vector<OutlineSegment>& contour) { return contour.empty(); });
}

// The given outline must be a different object, since growing contours would invalidate the loop
// over its own. The flags stay as they were.
void DeviceOutline::add(const DeviceOutline& outline, const Affine& transform) {
    source.reset();
    for (const std::vector<OutlineSegment>& contour : outline.contours) {
        std::vector<OutlineSegment>& added = contours.emplace_back(contour);
        for (OutlineSegment& s : added) {
            for (int i = 0; i <= s.degree; ++i) s.points[i] = transform.apply(s.points[i]);
        }
    }
}

std::optional<DeviceBox> exact_box(const DeviceOutline& outline) {
    std::optional<DeviceBox> box;
    const auto take = [&](DevicePoint p) { unite(box, {p.x, p.y, p.x, p.y}); };
    const auto at = [](const OutlineSegment& s, double t) {
        std::array<DevicePoint, 4> level = s.points;
        for (int step = 1; step <= s.degree; ++step) {
            for (int i = 0; i + step <= s.degree; ++i) {
                level[i] = {level[i].x + t * (level[i + 1].x - level[i].x),
                            level[i].y + t * (level[i + 1].y - level[i].y)};
            }
        }
        return level[0];
    };
    // The extremes of an arc lie at its ends or where one coordinate's derivative is 0.
    const auto roots = [](const OutlineSegment& s, auto coordinate, auto&& each) {
        const auto c = [&](int i) { return coordinate(s.points[i]); };
        if (s.degree == 2) {
            // For 0, 10, 0 this is -20 and t is -10 / -20 = 0.5, where the curve reaches 5; the
            // control point at 10 does not widen the box. A denominator of 0 means even motion,
            // with the extremes at the ends.
            const double denominator = c(0) - 2 * c(1) + c(2);
            if (denominator != 0) each((c(0) - c(1)) / denominator);
        } else if (s.degree == 3) {
            // These are the coefficients of a third of the derivative, a t² + b t + k. For 0, 4,
            // 4, 0 they are 0, -8 and 4, so the linear case gives t = 0.5, where the curve is at
            // 3. A negative discriminant means the coordinate never turns back.
            const double a = -c(0) + 3 * c(1) - 3 * c(2) + c(3);
            const double b = 2 * (c(0) - 2 * c(1) + c(2));
            const double k = c(1) - c(0);
            if (a == 0) {
                if (b != 0) each(-k / b);
            } else if (const double d = b * b - 4 * a * k; d >= 0) {
                each((-b + std::sqrt(d)) / (2 * a));
                each((-b - std::sqrt(d)) / (2 * a));
            }
        }
    };
    for (const std::vector<OutlineSegment>& contour : outline.contours) {
        for (const OutlineSegment& s : contour) {
            take(s.start());
            take(s.end());
            const auto inner = [&](double t) {
                // Roots outside the open interval lie beyond the drawn arc, and the ends have been
                // taken already.
                if (t > 0 && t < 1) take(at(s, t));
            };
            roots(
                s, [](DevicePoint p) { return p.x; }, inner);
            roots(
                s, [](DevicePoint p) { return p.y; }, inner);
        }
    }
    return box;
}

std::optional<Raster> render_window(FT_Library library, const DeviceOutline& outline, double left,
                                    double bottom, int width, int rows, Coverage coverage) {
    try {
        Raster raster{.width = width, .rows = rows};
        raster.levels.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
        if (width <= 0 || rows <= 0 || outline.empty()) return raster;
        const double dx = -left;
        const double dy = -bottom;
        const DeviceOutline* drawn = &outline;
        DeviceOutline clipped_outline;
        const std::optional<DeviceBox> box = exact_box(outline);
        // An infinity or a NaN in any of the four makes the sum non-finite. Such an outline gives
        // a blank raster, not a failure.
        if (!std::isfinite(box->x_min + box->x_max + box->y_min + box->y_max)) return raster;
        const auto far = [](double v) { return std::fabs(v) > clip_threshold || std::isnan(v); };
        if (far(box->x_min + dx) || far(box->x_max + dx) || far(box->y_min + dy) || far(box->y_max + dy)) {
            // The window is the raster plus one pixel, 64 units, on each side, so the edges that
            // clipping lays along the boundary fall outside the visible pixels. For a width of 100
            // it runs, after the shift, from -64 to 6464.
            const DeviceBox window{-dx - 64, -dy - 64, -dx + 64.0 * (width + 1), -dy + 64.0 * (rows + 1)};
            clipped_outline = clipped(outline, window);
            drawn = &clipped_outline;
        }
        FreeTypeOutline batch;
        // With a whole-number shift and no clipping, FreeType can be given its own points and tags
        // back, moved but neither decomposed nor rounded again.
        if (drawn == &outline && outline.source && std::trunc(dx) == dx && std::trunc(dy) == dy) {
            batch.points = outline.source->points;
            for (FT_Vector& point : batch.points) {
                point.x += static_cast<FT_Pos>(dx);
                point.y += static_cast<FT_Pos>(dy);
            }
            batch.tags = outline.source->tags;
            batch.ends = outline.source->ends;
            if (!render_batch(library, batch, outline.flags, raster, coverage)) return std::nullopt;
            return raster;
        }
        for (const std::vector<OutlineSegment>& contour : drawn->contours) {
            const size_t count = point_count(contour);
            if (count > most_points) continue;  // no font has such a contour
            // A batch is drawn before the contour that would overfill it: 30000 points and 5000
            // more exceed 32767, so the 30000 are rendered and the batch starts again with the
            // 5000.
            if (batch.points.size() + count > most_points &&
                !render_batch(library, batch, outline.flags, raster, coverage))
                return std::nullopt;
            add_contour(batch, contour, dx, dy);
        }
        // Draws what the loop left over; an empty batch counts as success.
        if (!render_batch(library, batch, outline.flags, raster, coverage)) return std::nullopt;
        return raster;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace kiv
