// The graphics state, paths, colours, patterns and templates: most functions hand the kit numbers alone.
#include <array>
#include <functional>
#include <tuple>

#include "engine/core/errors.h"
#include "ext/pdf/functions.h"
#include "ext/pdf/pdf_object.h"

namespace kiv {
namespace {

// A function whose arguments after the document are `count` numbers, and whose result is true.
template <size_t count, class Operation>
void with_numbers(Call& call, Operation operation) {
    // The document is argument 0 and is counted too: with_numbers<0> expects one argument,
    // with_numbers<6> seven.
    if (!call.expect_args(count + 1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    std::array<float, count> numbers{};
    // All numbers are read before the kit is entered, from left to right; index + 1 steps over the
    // document.
    for (size_t index = 0; index < count; ++index) numbers[index] = pdf_float_argument(call, index + 1);
    pdf_run(pdf, [&](PdfDocument& document) {
        // std::apply spreads the array into separate floats, and std::invoke accepts a member
        // pointer as well as a lambda. For pdf_translate with 10 and 20 this becomes
        // document.translate(10, 20). An operation that does not take `count` numbers fails to
        // compile.
        std::apply([&](auto... each) { std::invoke(operation, document, each...); }, numbers);
    });
    call.returns(true);
}

// For settings that are whole numbers: the value stays a 64-bit integer, where with_numbers would
// round it to a float. It is passed on as given, with no range check here.
void with_long(Call& call, void (PdfDocument::*operation)(std::int64_t)) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const Long number = call.integer(1);
    pdf_run(pdf, [&](PdfDocument& document) { (document.*operation)(number); });
    call.returns(true);
}

// Path operators take no numbers and differ only in the enum value, which the lambda captures by
// copy.
void paint(Call& call, PdfPaint paint) {
    with_numbers<0>(call, [paint](PdfDocument& document) { document.paint(paint); });
}

// The six script arguments fill PdfMatrix in the order given: 1, 0, 0, 1, 50, 20 becomes
// PdfMatrix{1, 0, 0, 1, 50, 20}. The member pointer decides whether concat or set_matrix receives
// it.
void matrix(Call& call, void (PdfDocument::*operation)(const PdfMatrix&)) {
    with_numbers<6>(call,
                    [operation](PdfDocument& document, float a, float b, float c, float d, float e, float f) {
                        (document.*operation)(PdfMatrix{a, b, c, d, e, f});
                    });
}

// `components` must not exceed 4, the size of the array below; the callers pass 1 or 3.
void set_color(Call& call, const char* type, const char* space, size_t components) {
    if (!call.expect_args(components + 1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // Slots without an argument stay 0, so gray 0.5 reaches the kit as 0.5, 0, 0, 0.
    float c[4] = {0, 0, 0, 0};
    for (size_t index = 0; index < components; ++index) c[index] = pdf_float_argument(call, index + 1);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_color(type, space, c[0], c[1], c[2], c[3]); });
    call.returns(true);
}

// What a content function that opens something gives: the handle, or 0 when the kit failed.
template <class Operation>
void opens(Call& call, const Resource<PdfObject>& pdf, Operation operation) {
    const int handle = pdf_run(pdf, operation);
    // The kit counts handles from 0, so its 0 is a success and must not reach the script as 0,
    // which means failure there. Only a negative handle is turned into that 0.
    call.returns(handle < 0 ? Value(Long{0}) : pdf_handle_value(handle));
}

}  // namespace

void fn_pdf_save(Call& call) {
    with_numbers<0>(call, &PdfDocument::save);
}
void fn_pdf_restore(Call& call) {
    with_numbers<0>(call, &PdfDocument::restore);
}
void fn_pdf_translate(Call& call) {
    with_numbers<2>(call, &PdfDocument::translate);
}
void fn_pdf_scale(Call& call) {
    with_numbers<2>(call, &PdfDocument::scale);
}
void fn_pdf_rotate(Call& call) {
    with_numbers<1>(call, &PdfDocument::rotate);
}
void fn_pdf_skew(Call& call) {
    with_numbers<2>(call, &PdfDocument::skew);
}
void fn_pdf_concat(Call& call) {
    matrix(call, &PdfDocument::concat);
}
void fn_pdf_setmatrix(Call& call) {
    matrix(call, &PdfDocument::set_matrix);
}
void fn_pdf_initgraphics(Call& call) {
    with_numbers<0>(call, &PdfDocument::init_graphics);
}
void fn_pdf_setflat(Call& call) {
    with_numbers<1>(call, &PdfDocument::set_flat);
}
void fn_pdf_setlinejoin(Call& call) {
    // Goes through with_long because the join style is an integer, as is the cap style below.
    with_long(call, &PdfDocument::set_line_join);
}
void fn_pdf_setlinecap(Call& call) {
    with_long(call, &PdfDocument::set_line_cap);
}
void fn_pdf_setmiterlimit(Call& call) {
    with_numbers<1>(call, &PdfDocument::set_miter_limit);
}
void fn_pdf_setlinewidth(Call& call) {
    with_numbers<1>(call, &PdfDocument::set_line_width);
}
void fn_pdf_setdash(Call& call) {
    with_numbers<2>(call, &PdfDocument::set_dash);
}

// Only doubles and longs are lengths; anything else warns and counts as 0. The array is the function's own
// copy, which the warning's handler cannot change under the loop.
void fn_pdf_setpolydash(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const ArrayRef dashes = call.array(1);
    std::vector<float> lengths;
    for (const auto& element : *dashes) {
        const Value& value = *element.value;
        // The type is tested and nothing is converted, so a numeric string is not a length either:
        // the array 3, 1.5, "2" gives 3, 1.5, 0 and one warning.
        if (value.is_double())
            lengths.push_back(pdf_float(value.as_double()));
        else if (value.is_long())
            lengths.push_back(pdf_float(static_cast<double>(value.as_long())));
        else {
            // The 0 keeps the place of the bad element. Dashes and gaps alternate in a PDF dash
            // array, so dropping one would swap the roles of all that follow.
            lengths.push_back(0);
            vorn_report_error(Level::warning, "PDFlib set_polydash: illegal darray value");
        }
    }
    // An empty array is passed on as an empty list; deciding what that means is left to the kit.
    pdf_run(pdf, [&](PdfDocument& document) { document.set_polydash(lengths); });
    call.returns(true);
}

void fn_pdf_moveto(Call& call) {
    with_numbers<2>(call, &PdfDocument::move_to);
}
void fn_pdf_lineto(Call& call) {
    with_numbers<2>(call, &PdfDocument::line_to);
}
void fn_pdf_curveto(Call& call) {
    with_numbers<6>(call, &PdfDocument::curve_to);
}
void fn_pdf_circle(Call& call) {
    with_numbers<3>(call, &PdfDocument::circle);
}
void fn_pdf_rect(Call& call) {
    with_numbers<4>(call, &PdfDocument::rect);
}

void fn_pdf_arc(Call& call) {
    // A lambda is needed because arc takes a flag after the five numbers. pdf_arcn differs from
    // this function in that flag alone.
    with_numbers<5>(call, [](PdfDocument& document, float x, float y, float r, float alpha, float beta) {
        document.arc(x, y, r, alpha, beta, false);
    });
}

void fn_pdf_arcn(Call& call) {
    with_numbers<5>(call, [](PdfDocument& document, float x, float y, float r, float alpha, float beta) {
        document.arc(x, y, r, alpha, beta, true);
    });
}

void fn_pdf_closepath(Call& call) {
    // Closing the path runs through the same enum as the painting operators, although it paints
    // nothing by itself.
    paint(call, PdfPaint::closepath);
}
void fn_pdf_stroke(Call& call) {
    paint(call, PdfPaint::stroke);
}
void fn_pdf_closepath_stroke(Call& call) {
    paint(call, PdfPaint::closepath_stroke);
}
void fn_pdf_fill(Call& call) {
    paint(call, PdfPaint::fill);
}
void fn_pdf_fill_stroke(Call& call) {
    paint(call, PdfPaint::fill_stroke);
}
void fn_pdf_closepath_fill_stroke(Call& call) {
    paint(call, PdfPaint::closepath_fill_stroke);
}
void fn_pdf_clip(Call& call) {
    paint(call, PdfPaint::clip);
}
void fn_pdf_endpath(Call& call) {
    paint(call, PdfPaint::endpath);
}

void fn_pdf_setgray_fill(Call& call) {
    set_color(call, "fill", "gray", 1);
}
void fn_pdf_setgray_stroke(Call& call) {
    set_color(call, "stroke", "gray", 1);
}
void fn_pdf_setgray(Call& call) {
    // With "both", a single kit call covers the fill and the stroke colour.
    set_color(call, "both", "gray", 1);
}
void fn_pdf_setrgbcolor_fill(Call& call) {
    set_color(call, "fill", "rgb", 3);
}
void fn_pdf_setrgbcolor_stroke(Call& call) {
    set_color(call, "stroke", "rgb", 3);
}
void fn_pdf_setrgbcolor(Call& call) {
    set_color(call, "both", "rgb", 3);
}

// For a spot colour or a pattern, c1 is a handle: only it is made 0-based.
void fn_pdf_setcolor(Call& call) {
    // The document, type, space and c1 are required; c2 to c4 may be left out.
    if (!call.expect_args(4, 7)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string type = pdf_c_text(call.string(1));
    const std::string space = pdf_c_text(call.string(2));
    // Doubles are kept until the handle has been lowered. A handle of 16777217 becomes 16777216
    // exactly, whereas rounding it to a float first would lose one and select the wrong entry.
    double c[4] = {0, 0, 0, 0};
    // Reading stops at the first argument that was not passed, and the components after it stay 0.
    for (size_t index = 0; index < 4 && call.has(index + 3); ++index) c[index] = call.real(index + 3);
    // Spot colour handle 1 with tint 0.5 is sent as 0, 0.5, 0, 0. The space names are compared
    // exactly, so another spelling or letter case leaves c1 as it is.
    if (space == "spot" || space == "pattern") c[0] -= 1;
    pdf_run(pdf, [&](PdfDocument& document) {
        document.set_color(type, space, pdf_float(c[0]), pdf_float(c[1]), pdf_float(c[2]), pdf_float(c[3]));
    });
    call.returns(true);
}

void fn_pdf_makespotcolor(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String name = call.string(1);
    // opens both runs the operation and sets the result, so nothing may set another one after it.
    opens(call, pdf, [&](PdfDocument& document) { return document.make_spot_color(name); });
}

void fn_pdf_begin_pattern(Call& call) {
    if (!call.expect_args(6)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    float numbers[4];
    for (size_t index = 0; index < 4; ++index) numbers[index] = pdf_float_argument(call, index + 1);
    // The paint type is the sixth argument and is read as an integer, after the four floats.
    const Long paint_type = call.integer(5);
    // The lambda may capture by reference because opens runs it before this function returns.
    opens(call, pdf, [&](PdfDocument& document) {
        return document.begin_pattern(numbers[0], numbers[1], numbers[2], numbers[3], paint_type);
    });
}

void fn_pdf_end_pattern(Call& call) {
    with_numbers<0>(call, &PdfDocument::end_pattern);
}

void fn_pdf_begin_template(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const float width = pdf_float_argument(call, 1);
    const float height = pdf_float_argument(call, 2);
    // The template's handle follows the same rule as a pattern's: 0 means that none was begun.
    opens(call, pdf, [&](PdfDocument& document) { return document.begin_template(width, height); });
}

void fn_pdf_end_template(Call& call) {
    with_numbers<0>(call, &PdfDocument::end_template);
}

}  // namespace kiv
