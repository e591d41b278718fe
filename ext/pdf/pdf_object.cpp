// What every pdf function does around its kit operation.
#include "ext/pdf/pdf_object.h"

#include <cfloat>
#include <cmath>

#include "engine/core/sizes.h"

namespace kiv {

// Converts script arguments into what the kit accepts and turns the kit's reports into script
// errors. A handler fetches its document first, then converts its numbers, handles and texts, and
// pdf_run calls the kit and afterwards pdf_make_reports. That last step gives out warnings in the
// order the kit made them and holds a fatal message back until the end, when the document is
// deleted. A later call on the same resource finds no document and reports that instead.
Resource<PdfObject> pdf_document_argument(const Call& call) {
    return call.resource<PdfObject>(0);
}

float pdf_float(double number) {
    if (std::isnan(number)) return NAN;
    // A double beyond the float range has no defined conversion to float, so the infinities are
    // chosen by hand: 1e39 becomes INFINITY and -1e39 becomes -INFINITY.
    if (number > FLT_MAX) return INFINITY;
    if (number < -FLT_MAX) return -INFINITY;
    return static_cast<float>(number);
}

float pdf_float_argument(const Call& call, size_t position) {
    return pdf_float(call.real(position));
}

std::int64_t pdf_handle_argument(const Call& call, size_t position) {
    // Handle 1 becomes 0, and the script's failure value 0 becomes -1, which is left to the kit to
    // judge.
    return static_cast<std::int64_t>(call.integer(position)) - 1;
}

std::string pdf_c_text(const String& text) {
    const std::string_view bytes = text;
    return std::string(bytes.substr(0, bytes.find('\0')));
}

void pdf_make_reports(PdfObject& pdf) {
    if (!pdf.document) {
        vorn_report_error(Level::error, "PDFlib error: %s", "The document was deleted after an error");
        return;
    }
    std::optional<std::string> fatal;
    for (PdfReport& report : pdf.document->take_reports()) {
        if (report.fatal)
            fatal = std::move(report.message);
        else
            vorn_report_error(Level::warning, "Internal PDFlib warning: %s", report.message.c_str());
    }
    if (!fatal) return;
    // The message was moved out of its report, so it outlives the document. The document goes
    // first because the error report that follows ends the script.
    pdf.document.reset();
    vorn_report_error(Level::error, "PDFlib error: %s", fatal->c_str());
}

WholeFile pdf_read_input_file(const String& name) {
    return kiv_read_whole_file(Path(name), max_size);
}

}  // namespace kiv
