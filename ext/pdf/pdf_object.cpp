// What every pdf function does around its kit operation.
#include "ext/pdf/pdf_object.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/sizes.h"
#include "main/files/access.h"
#include "platform/descriptor.h"

namespace kiv {

Resource<PdfObject> pdf_document_argument(const Call& call) {
    return call.resource<PdfObject>(0);
}

float pdf_float(double number) {
    if (std::isnan(number)) return NAN;
    if (number > FLT_MAX) return INFINITY;
    if (number < -FLT_MAX) return -INFINITY;
    return static_cast<float>(number);
}

float pdf_float_argument(const Call& call, size_t position) {
    return pdf_float(call.real(position));
}

std::int64_t pdf_handle_argument(const Call& call, size_t position) {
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
    pdf.document.reset();
    vorn_report_error(Level::error, "PDFlib error: %s", fatal->c_str());
}

PdfInputFile pdf_read_input_file(const String& name) {
    PdfInputFile input;
    const Path path(name);
    if (path.refused()) return input;
    const std::optional<Path> admitted = kiv_admit_path(path, OwnerCheck::existing_file);
    if (!admitted) return input;
    input.admitted = true;
    const Descriptor file = kiv_open_admitted(*admitted, O_RDONLY | O_NONBLOCK);
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0) {
        input.failure = std::strerror(errno);
        return input;
    }
    if (!S_ISREG(status.st_mode)) {
        input.failure = "Not a regular file";
        return input;
    }
    if (static_cast<std::uint64_t>(status.st_size) > max_size) {
        input.failure = "File too large";
        return input;
    }
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read_some(file.get(), std::span(bytes).subspan(done));
        if (got < 0) {
            input.failure = std::strerror(errno);
            return input;
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    input.bytes = std::move(bytes);
    return input;
}

}  // namespace kiv
