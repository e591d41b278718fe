// A content stream as it is built.
#include "ext/pdf/kit/content.h"

#include <cmath>

#include "ext/pdf/kit/syntax.h"

namespace kiv {

// The reciprocal is tested too, because a tiny determinant such as 1e-310 is finite and not zero
// while 1 divided by it overflows to infinity.
std::optional<PdfMatrix> PdfMatrix::inverse() const {
    const double determinant = a * d - b * c;
    if (determinant == 0 || !std::isfinite(determinant) || !std::isfinite(1 / determinant))
        return std::nullopt;
    const double scale = 1 / determinant;
    return PdfMatrix{
        d * scale, -b * scale, -c * scale, a * scale, (c * f - d * e) * scale, (b * e - a * f) * scale};
}

void PdfContent::op(std::initializer_list<float> operands, std::string_view name) {
    for (const float operand : operands) {
        append_pdf_number(ops_, operand);
        ops_ += ' ';
    }
    ops_ += name;
    ops_ += '\n';
}

void PdfContent::begin_text() {
    if (in_text_) return;
    ops_ += "BT\n";
    in_text_ = true;
    // BT resets the text matrix to the identity, so the position must be written anew in each text
    // object, even if text_x and text_y have not changed.
    position_written = false;
}

void PdfContent::end_text() {
    if (!in_text_) return;
    ops_ += "ET\n";
    in_text_ = false;
    position_written = false;
}

}  // namespace kiv
