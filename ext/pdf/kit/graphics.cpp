// The kit's graphics state, paths, colours, patterns and templates.
#include <cmath>
#include <numbers>

#include "ext/pdf/kit/document.h"

namespace kiv {
namespace {

// Turns drawing calls into PDF operators for the content now open, and tracks the state those
// operators leave behind. The tracked matrix, colours and current point must change together with
// the stream, since later calls are checked and computed from them. A path begins with a move, a
// rectangle or an arc, grows by lines and curves, and ends when it is painted, clipped or dropped.
// Spot colours, patterns and templates live in lists, and their index is the handle returned to
// the caller. The checks count on pdf_fatal and wrong_scope not returning.
constexpr double degree = std::numbers::pi / 180;

// Sine and cosine, exact at the multiples of 90 degrees, where a rotation should not smear zeros.
std::pair<double, double> sine_cosine(double degrees) {
    // fmod is exact and keeps the sign of its first operand, so a quarter turn can show up as
    // either of two values: 450 leaves 90, while -450 leaves -90, the same direction as 270.
    // Computed from the rounded pi, the sine of 180 degrees would be about 1.2e-16 instead of 0.
    const double turn = std::fmod(degrees, 360.0);
    if (turn == 0) return {0, 1};
    if (turn == 90 || turn == -270) return {1, 0};
    if (turn == 180 || turn == -180) return {0, -1};
    if (turn == 270 || turn == -90) return {-1, 0};
    return {std::sin(degrees * degree), std::cos(degrees * degree)};
}

// The sweep of an arc from alpha to beta in its direction, in [0, 360]: whole turns beyond the first add
// nothing, so a huge angle costs no more than a circle.
double sweep_of(double from, double to) {
    double sweep = to - from;
    // The difference is finite only if both angles are, so one test covers the two of them.
    if (!std::isfinite(sweep)) pdf_fatal("Illegal value: the angles of an arc must be finite");
    // An end before the start wraps forward: from 0 to -90 is a sweep of 270. Going back by
    // exactly 360 gives 0, not a circle.
    if (sweep < 0) {
        sweep = std::fmod(sweep, 360.0);
        if (sweep < 0) sweep += 360;
    } else if (sweep > 360) {
        // 450 becomes 90, but 720 leaves a remainder of 0 and has to be put back to 360, or two
        // full turns would draw nothing.
        sweep = std::fmod(sweep, 360.0);
        if (sweep == 0) sweep = 360;
    }
    return sweep;
}

// Casting a double beyond the largest finite float is undefined behaviour, so the range is tested
// before the cast. Finite floats can still get there through arithmetic: a centre at 3e38 plus a
// radius of 3e38 is 6e38.
float to_float(double number) {
    if (!std::isfinite(number)) pdf_fatal("Illegal value: a number must be finite");
    if (std::fabs(number) > 3.4028234663852886e38) {
        pdf_fatal("Illegal value: a computed number is beyond the range of the file");
    }
    return static_cast<float>(number);
}

}  // namespace

// The first argument is the call's own name, the last one the PDF operator, as in setflat and i.
// Text is not ended here, because the graphics state operators sent through this method are
// allowed inside a text object.
void PdfDocument::graphics_op(std::string_view operation, std::initializer_list<float> operands,
                              std::string_view name) {
    content(operation).op(operands, name);
}

void PdfDocument::save() {
    guarded([&] {
        PdfContent& page = content("save");
        // q may not stand inside a text object, so the text is ended before it is written.
        page.end_text();
        page.raw("q\n");
        // The tracked state has to nest exactly as the q and Q operators do in the stream, so each
        // q goes with a push and each Q with a pop.
        page.push();
    });
}

void PdfDocument::restore() {
    guarded([&] {
        PdfContent& page = content("restore");
        // Tested before anything is written: a Q without its q would break the nesting of the
        // stream, and there would be no tracked state to go back to.
        if (page.depth() == 0) pdf_fatal("restore without a matching save");
        page.end_text();
        page.raw("Q\n");
        page.pop();
    });
}

void PdfDocument::transform(std::string_view operation, const PdfMatrix& matrix) {
    PdfContent& page = content(operation);
    // The new matrix applies first and the current one after it, as cm does. After scale(2, 2),
    // translate(10, 0) takes the point (1, 0) to (11, 0) and then to (22, 0).
    const PdfMatrix ctm = matrix.then(page.state().ctm);
    page.end_text();
    page.op({to_float(matrix.a), to_float(matrix.b), to_float(matrix.c), to_float(matrix.d),
             to_float(matrix.e), to_float(matrix.f)},
            "cm");
    // Stored only after the operator is written, so a matrix that to_float refuses leaves the
    // tracked one as it was.
    page.state().ctm = ctm;
}

void PdfDocument::translate(float x, float y) {
    guarded([&] { transform("translate", {1, 0, 0, 1, x, y}); });
}

void PdfDocument::scale(float sx, float sy) {
    guarded([&] { transform("scale", {sx, 0, 0, sy, 0, 0}); });
}

void PdfDocument::rotate(float degrees) {
    guarded([&] {
        if (!std::isfinite(degrees)) pdf_fatal("Illegal value: the angle must be finite");
        const auto [sine, cosine] = sine_cosine(degrees);
        // Positive angles turn counterclockwise: 90 degrees gives {0, 1, -1, 0, 0, 0}, which takes
        // (1, 0) to (0, 1).
        transform("rotate", {cosine, sine, -sine, cosine, 0, 0});
    });
}

void PdfDocument::skew(float alpha, float beta) {
    guarded([&] {
        for (const float angle : {alpha, beta}) {
            // The tangent has no value at 90 degrees plus any multiple of 180, such as -90 or 270.
            // The computed tangent would be huge but finite there and would pass the check in
            // to_float, so these angles are caught here.
            if (!std::isfinite(angle) || std::fmod(std::fabs(static_cast<double>(angle)), 180.0) == 90) {
                pdf_fatal("Illegal value " + pdf_number(std::isfinite(angle) ? angle : 0) +
                          " for a skew angle");
            }
        }
        // alpha tilts the x axis and beta the y axis: with alpha at 45 and beta at 0, (1, 0) goes
        // to (1, 1) and (0, 1) stays put.
        transform("skew", {1, std::tan(alpha * degree), std::tan(beta * degree), 1, 0, 0});
    });
}

void PdfDocument::concat(const PdfMatrix& matrix) {
    guarded([&] { transform("concat", matrix); });
}

void PdfDocument::set_matrix(const PdfMatrix& matrix) {
    guarded([&] {
        // PDF can only multiply the current matrix, not replace it, so the old one is undone
        // through its inverse. A matrix flattened by scale(0, 1), say, has none, and the call is
        // refused.
        const std::optional<PdfMatrix> inverse = content("setmatrix").state().ctm.inverse();
        if (!inverse) pdf_fatal("The current transformation cannot be inverted");
        // With a current scale of 2 and a requested shift of 10, this writes 0.5 0 0 0.5 5 0 cm.
        // Followed by the old matrix, x becomes (0.5x + 5) * 2 = x + 10.
        transform("setmatrix", matrix.then(*inverse));
        // The product that transform stored can differ from the request by rounding, so the exact
        // matrix takes its place and errors do not build up over repeated calls.
        content_->state().ctm = matrix;
    });
}

void PdfDocument::init_graphics() {
    guarded([&] {
        const std::optional<PdfMatrix> inverse = content("initgraphics").state().ctm.inverse();
        if (!inverse) pdf_fatal("The current transformation cannot be inverted");
        // Applying the inverse alone brings the matrix back to the identity, which is then stored
        // exactly below.
        transform("initgraphics", *inverse);
        PdfGraphicsState& state = content_->state();
        state.ctm = PdfMatrix();
        state.fill = state.stroke = PdfColour();
        // Width 1, butt caps, mitered joins with a limit of 10, a solid line and black for fill
        // and stroke. The two colour operators must agree with the PdfColour() stored above, or
        // later calls would work from a colour the reader does not have.
        content_->raw("1 w 0 J 0 j 10 M [] 0 d 0 g 0 G\n");
    });
}

void PdfDocument::set_flat(float flatness) {
    guarded([&] {
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        if (!(flatness >= 0 && flatness <= 100)) pdf_fatal("Illegal value for flatness");
        graphics_op("setflat", {flatness}, "i");
    });
}

void PdfDocument::set_line_join(std::int64_t join) {
    guarded([&] {
        // Checked as an integer, before the cast to float could round a large value.
        if (join < 0 || join > 2) pdf_fatal("Illegal value " + std::to_string(join) + " for the line join");
        graphics_op("setlinejoin", {static_cast<float>(join)}, "j");
    });
}

void PdfDocument::set_line_cap(std::int64_t cap) {
    guarded([&] {
        if (cap < 0 || cap > 2) pdf_fatal("Illegal value " + std::to_string(cap) + " for the line cap");
        graphics_op("setlinecap", {static_cast<float>(cap)}, "J");
    });
}

void PdfDocument::set_miter_limit(float limit) {
    guarded([&] {
        // The limit is a ratio of miter length to line width, which is never below 1.
        if (!(limit >= 1) || !std::isfinite(limit)) pdf_fatal("Illegal value for the miter limit");
        graphics_op("setmiterlimit", {limit}, "M");
    });
}

void PdfDocument::set_line_width(float width) {
    guarded([&] {
        // 0 is allowed: in PDF it means the thinnest line the device can draw.
        if (!(width >= 0) || !std::isfinite(width)) pdf_fatal("Illegal value for the line width");
        graphics_op("setlinewidth", {width}, "w");
    });
}

void PdfDocument::set_dash(float black, float white) {
    set_polydash({black, white});
}

// A dash of nothing but zeros is no pattern at all, and some readers hang on it: it is a solid line.
void PdfDocument::set_polydash(const std::vector<float>& dashes) {
    guarded([&] {
        PdfContent& page = content("setdash");
        bool any = false;
        for (const float dash : dashes) {
            // The whole list is checked before the bracket is written, so a bad length cannot
            // leave half an operator in the stream.
            if (!(dash >= 0) || !std::isfinite(dash)) pdf_fatal("Illegal value for a dash length");
            any = any || dash > 0;
        }
        page.raw("[");
        // Lengths 3 and 2 give [3 2 ] 0 d. Zeros mixed with other lengths are kept, while an empty
        // list or one of zeros alone gives [] 0 d.
        if (any) {
            for (const float dash : dashes) {
                append_pdf_number(page.ops(), dash);
                page.raw(" ");
            }
        }
        page.raw("] 0 d\n");
    });
}

void PdfDocument::move_to(float x, float y) {
    guarded([&] {
        PdfContent& page = path_content("moveto");
        // Path operators may not stand inside a text object.
        page.end_text();
        page.op({x, y}, "m");
        page.in_path = page.has_current_point = true;
    });
}

void PdfDocument::line_to(float x, float y) {
    guarded([&] {
        PdfContent& page = path_content("lineto");
        // A line needs a point to start from, and PDF defines none at the start of a path.
        if (!page.has_current_point) wrong_scope("lineto");
        page.op({x, y}, "l");
    });
}

void PdfDocument::curve_to(float x1, float y1, float x2, float y2, float x3, float y3) {
    guarded([&] {
        PdfContent& page = path_content("curveto");
        if (!page.has_current_point) wrong_scope("curveto");
        page.op({x1, y1, x2, y2, x3, y3}, "c");
    });
}

void PdfDocument::rect(float x, float y, float width, float height) {
    guarded([&] {
        PdfContent& page = path_content("rect");
        page.end_text();
        page.op({x, y, width, height}, "re");
        // re is a complete closed subpath and leaves the current point at its corner, so a line
        // may follow without another moveto.
        page.in_path = page.has_current_point = true;
    });
}

void PdfDocument::circle(float x, float y, float radius) {
    guarded([&] {
        if (!(radius >= 0) || !std::isfinite(radius)) pdf_fatal("Illegal value for a radius");
        PdfContent& page = path_content("circle");
        page.end_text();
        // Passing true makes the circle a subpath of its own, with no line leading to it from an
        // earlier point.
        arc_segments(page, x, y, radius, 0, 360, true);
        page.raw("h\n");
    });
}

void PdfDocument::arc(float x, float y, float radius, float alpha, float beta, bool clockwise) {
    guarded([&] {
        if (!(radius >= 0) || !std::isfinite(radius)) pdf_fatal("Illegal value for a radius");
        PdfContent& page = path_content(clockwise ? "arcn" : "arc");
        page.end_text();
        // A clockwise arc is the counterclockwise one from beta to alpha, run backwards. From 90
        // to 0 it sweeps -90 degrees, while the counterclockwise arc between the same angles
        // sweeps 270.
        const double sweep = clockwise ? -sweep_of(beta, alpha) : sweep_of(alpha, beta);
        // If the path already has a current point, a straight line joins it to the start of the
        // arc.
        arc_segments(page, x, y, radius, alpha, sweep, !page.has_current_point);
    });
}

// Bézier segments of at most 90 degrees each, from alpha through `sweep` degrees (negative: clockwise).
void PdfDocument::arc_segments(PdfContent& page, double x, double y, double r, double alpha, double sweep,
                               bool starts_subpath) {
    if (!std::isfinite(alpha)) pdf_fatal("Illegal value: the angles of an arc must be finite");
    // A sweep of 100 gives two segments of 50 degrees. A sweep of 0 still gives one, with all its
    // points in the same place.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90)));
    const double step = sweep / segments;
    // The distance of the control points from the ends of a segment, for a radius of 1: about
    // 0.5523 for 90 degrees. It is negative for a clockwise step, so the formulas below serve both
    // directions.
    const double tangent = 4.0 / 3.0 * std::tan(step * degree / 4);
    // Reduced first, because adding a step to a huge angle could be lost to rounding.
    double angle = std::fmod(alpha, 360.0);
    auto [sine, cosine] = sine_cosine(angle);
    page.op({to_float(x + r * cosine), to_float(y + r * sine)}, starts_subpath ? "m" : "l");
    for (int segment = 0; segment < segments; ++segment) {
        const double next = angle + step;
        // For a circle each step ends on a multiple of 90, where the values are exact, so the last
        // point falls precisely on the first.
        const auto [next_sine, next_cosine] = sine_cosine(next);
        page.op({to_float(x + r * (cosine - tangent * sine)), to_float(y + r * (sine + tangent * cosine)),
                 to_float(x + r * (next_cosine + tangent * next_sine)),
                 to_float(y + r * (next_sine - tangent * next_cosine)), to_float(x + r * next_cosine),
                 to_float(y + r * next_sine)},
                "c");
        angle = next;
        sine = next_sine;
        cosine = next_cosine;
    }
    page.in_path = page.has_current_point = true;
}

void PdfDocument::paint(PdfPaint paint) {
    // Indexed by the value of PdfPaint, so the rows must stay in the order of that enum.
    static constexpr std::pair<std::string_view, std::string_view> operators[] = {
        {"closepath", "h"}, {"stroke", "S"},      {"closepath_stroke", "s"},
        {"fill", "f"},      {"fill_stroke", "B"}, {"closepath_fill_stroke", "b"},
        {"clip", "W n"},    {"endpath", "n"}};
    const auto& [name, op] = operators[static_cast<size_t>(paint)];
    guarded([&] {
        PdfContent& page = path_content(name);
        if (!page.in_path || !page.has_current_point) wrong_scope(name);
        page.raw(op);
        page.raw("\n");
        // Closing a subpath leaves the path open for more segments or for painting. The other
        // operators end it, and W n does so without painting, keeping only the clip.
        if (paint != PdfPaint::closepath) page.in_path = page.has_current_point = false;
    });
}

// Must be called before the new colour is stored in the state, because an uncoloured pattern reads
// the colour it replaces. The names of the spaces and patterns used are noted on the content, as
// the operators refer to resources by name.
void PdfDocument::write_colour(PdfContent& page, bool stroke, const PdfColour& colour) {
    using Space = PdfColour::Space;
    const float* c = colour.c;
    switch (colour.space) {
        case Space::gray: page.op({c[0]}, stroke ? "G" : "g"); break;
        case Space::rgb: page.op({c[0], c[1], c[2]}, stroke ? "RG" : "rg"); break;
        case Space::cmyk: page.op({c[0], c[1], c[2], c[3]}, stroke ? "K" : "k"); break;
        case Space::spot:
            page.spots.insert(colour.handle);
            page.raw("/CS" + std::to_string(colour.handle) + (stroke ? " CS " : " cs "));
            // The tint is the second component, as the first argument of set_color carried the
            // handle. Handle 2 with a tint of 0.5 fills with /CS2 cs 0.5 scn.
            page.op({c[1]}, stroke ? "SCN" : "scn");
            break;
        case Space::pattern: {
            const Pattern& pattern = patterns_[static_cast<size_t>(colour.handle)];
            page.patterns.insert(colour.handle);
            const std::string name = "/P" + std::to_string(colour.handle) + (stroke ? " SCN\n" : " scn\n");
            if (pattern.coloured) {
                page.raw(stroke ? "/Pattern CS " : "/Pattern cs ");
                page.raw(name);
                break;
            }
            // An uncoloured pattern paints in the colour that was current, in that colour's space.
            const PdfColour& base = stroke ? page.state().stroke : page.state().fill;
            std::string space;
            switch (base.space) {
                case Space::gray: space = "PCSg"; break;
                case Space::rgb: space = "PCSr"; break;
                case Space::cmyk: space = "PCSk"; break;
                case Space::spot: space = "PCSs" + std::to_string(base.handle); break;
                case Space::pattern: pdf_fatal("An uncoloured pattern needs a colour that is not a pattern");
            }
            page.pattern_spaces.insert(space);
            page.raw("/" + space + (stroke ? " CS " : " cs "));
            // A spot colour counts as 0 here, since its one number is the tint in c[1] and is
            // written separately below.
            const int count = base.space == Space::gray   ? 1
                              : base.space == Space::rgb  ? 3
                              : base.space == Space::cmyk ? 4
                                                          : 0;
            for (int index = 0; index < count; ++index) {
                append_pdf_number(page.ops(), base.c[index]);
                page.raw(" ");
            }
            if (base.space == Space::spot) {
                append_pdf_number(page.ops(), base.c[1]);
                page.raw(" ");
            }
            page.raw(name);
            break;
        }
    }
}

void PdfDocument::set_color(std::string_view type, std::string_view space, float c1, float c2, float c3,
                            float c4) {
    guarded([&] {
        using Space = PdfColour::Space;
        PdfContent& page = content("setcolor");
        // The content of an uncoloured pattern is only a stencil: its colour comes from where the
        // pattern is used.
        if (scope_ == Scope::pattern && !patterns_[static_cast<size_t>(content_pattern_)].coloured) {
            pdf_fatal("An uncoloured pattern takes no colour");
        }
        if (type != "fill" && type != "stroke" && type != "both")
            pdf_fatal("Unknown colour type '" + std::string(type) + "'");
        PdfColour colour{.c = {c1, c2, c3, c4}};
        if (space == "gray")
            colour.space = Space::gray;
        else if (space == "rgb")
            colour.space = Space::rgb;
        else if (space == "cmyk")
            colour.space = Space::cmyk;
        else if (space == "spot" || space == "pattern") {
            const std::int64_t handle = handle_of(c1);
            if (space == "spot") {
                if (handle < 0 || handle >= static_cast<std::int64_t>(spots_.size()))
                    pdf_fatal("Illegal spot colour handle");
                colour.space = Space::spot;
            } else {
                if (handle < 0 || handle >= static_cast<std::int64_t>(patterns_.size()))
                    pdf_fatal("Illegal pattern handle");
                // A pattern cannot paint with itself, and its stream is not written until
                // end_pattern.
                if (patterns_[static_cast<size_t>(handle)].open)
                    wrong_scope("A pattern inside its own definition");
                colour.space = Space::pattern;
            }
            colour.handle = static_cast<int>(handle);
            // The handle now has its own field, so the slot it came in is cleared.
            colour.c[0] = 0;
        } else {
            pdf_fatal("Unknown colour space '" + std::string(space) + "'");
        }
        // All four are checked, even those the chosen space does not use.
        for (const float component : colour.c) {
            if (!std::isfinite(component)) pdf_fatal("Illegal value: a colour component must be finite");
        }
        if (type != "stroke") {
            write_colour(page, false, colour);
            page.state().fill = colour;
        }
        if (type != "fill") {
            write_colour(page, true, colour);
            page.state().stroke = colour;
        }
    });
}

int PdfDocument::make_spot_color(std::string_view name) {
    return guarded(
        [&] {
            if (scope_ == Scope::object || scope_ == Scope::closed || (content_ && content_->in_path)) {
                wrong_scope("makespotcolor");
            }
            // The current fill becomes the look of the spot colour at full tint, so it has to be
            // set before this call. With no content open, the default colour is used.
            const PdfColour fill = content_ ? content_->state().fill : PdfColour();
            std::string alternate;
            std::string zero;
            std::string full;
            const auto numbers = [](std::initializer_list<float> values) {
                std::string text = "[";
                for (const float value : values) text += pdf_number(value) + " ";
                // Replaces the last space, so 1, 0, 0 becomes [1 0 0].
                text.back() = ']';
                return text;
            };
            switch (fill.space) {
                case PdfColour::Space::gray:
                    alternate = "/DeviceGray", zero = "[1]", full = numbers({fill.c[0]});
                    break;
                case PdfColour::Space::rgb:
                    alternate = "/DeviceRGB", zero = "[1 1 1]",
                    full = numbers({fill.c[0], fill.c[1], fill.c[2]});
                    break;
                case PdfColour::Space::cmyk:
                    alternate = "/DeviceCMYK", zero = "[0 0 0 0]";
                    full = numbers({fill.c[0], fill.c[1], fill.c[2], fill.c[3]});
                    break;
                default: pdf_fatal("A spot colour needs a gray, rgb or cmyk fill colour as its alternate");
            }
            std::string text = "[/Separation";
            append_pdf_name(text, name);
            // A linear function from C0, which is white, at tint 0 to C1 at tint 1. With a red rgb
            // fill, a tint of 0.5 gives 1 0.5 0.5 wherever the named ink is not available.
            text += alternate + "<</FunctionType 2/Domain[0 1]/C0" + zero + "/C1" + full + "/N 1>>]\n";
            const int object = writer_.reserve();
            writer_.begin_object(object);
            writer_.append(text);
            writer_.end_object();
            spots_.push_back({object});
            return static_cast<int>(spots_.size() - 1);
        },
        -1);
}

int PdfDocument::begin_pattern(float width, float height, float xstep, float ystep, std::int64_t paint_type) {
    return guarded(
        [&] {
            require({Scope::document}, "begin_pattern");
            // Negative steps are accepted, but a step of 0 would put all the tiles on top of each
            // other.
            if (!std::isfinite(xstep) || !std::isfinite(ystep) || xstep == 0 || ystep == 0) {
                pdf_fatal("Illegal value: a pattern's steps must not be 0");
            }
            if (paint_type != 1 && paint_type != 2)
                pdf_fatal("Illegal value " + std::to_string(paint_type) + " for the paint type");
            // Comes after the checks, so a refused step or paint type opens no content and adds no
            // pattern.
            begin_content(Scope::pattern, width, height);
            patterns_.push_back({writer_.reserve(), paint_type == 1, xstep, ystep});
            content_pattern_ = static_cast<int>(patterns_.size() - 1);
            return content_pattern_;
        },
        -1);
}

void PdfDocument::end_pattern() {
    guarded([&] {
        if (scope_ != Scope::pattern) wrong_scope("end_pattern");
        Pattern& pattern = patterns_[static_cast<size_t>(content_pattern_)];
        // Taken before finish_content, while the sizes still belong to the pattern's content.
        const std::string box =
            "[0 0 " + pdf_number(content_width_) + " " + pdf_number(content_height_) + "]";
        const FinishedContent finished = finish_content();
        writer_.stream_object(pattern.object,
                              "/Type/Pattern/PatternType 1/PaintType " +
                                  std::string(pattern.coloured ? "1" : "2") + "/TilingType 1/BBox" + box +
                                  "/XStep " + pdf_number(pattern.xstep) + "/YStep " +
                                  pdf_number(pattern.ystep) + finished.resources,
                              finished.operators, compression_);
        // From here on set_color accepts the handle.
        pattern.open = false;
        content_pattern_ = -1;
    });
}

int PdfDocument::begin_template(float width, float height) {
    return guarded(
        [&] {
            require({Scope::document}, "begin_template");
            begin_content(Scope::template_, width, height);
            // The object number is reserved now and its stream written by end_template. The size
            // is kept with the entry, which is where the bounding box comes from.
            xobjects_.push_back({.object = writer_.reserve(),
                                 .is_template = true,
                                 .open = true,
                                 .width = width,
                                 .height = height});
            content_xobject_ = static_cast<int>(xobjects_.size() - 1);
            return content_xobject_;
        },
        -1);
}

void PdfDocument::end_template() {
    guarded([&] {
        if (scope_ != Scope::template_) wrong_scope("end_template");
        XObject& form = xobjects_[static_cast<size_t>(content_xobject_)];
        const FinishedContent finished = finish_content();
        writer_.stream_object(form.object,
                              "/Type/XObject/Subtype/Form/BBox[0 0 " + pdf_number(form.width) + " " +
                                  pdf_number(form.height) + "]" + finished.resources,
                              finished.operators, compression_);
        // Cleared only once the stream has been written, so the entry counts as open until its
        // object exists.
        form.open = false;
        content_xobject_ = -1;
    });
}

}  // namespace kiv
