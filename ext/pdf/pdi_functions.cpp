// Placing pages of existing documents, which the kit does not support: its openers warn and give 0, and the
// rest does nothing. The file name still passes the checks of safe mode and open_basedir first, as for any
// function that names a file.
#include "ext/pdf/functions.h"
#include "ext/pdf/pdf_object.h"
#include "main/files/access.h"

namespace kiv {
namespace {

// The document argument after the count check and the conversion of the others, in order.
Resource<PdfObject> converted_arguments(Call& call, size_t count, std::string_view kinds) {
    if (!call.expect_args(count)) return {};
    auto pdf = pdf_document_argument(call);
    if (!pdf) return {};
    for (size_t position = 1; position < count; ++position) {
        switch (kinds[position - 1]) {
            case 's': call.string(position); break;
            case 'l': call.integer(position); break;
            default: call.real(position); break;
        }
    }
    return pdf;
}

void open_nothing(Call& call, const Resource<PdfObject>& pdf) {
    const int opened = pdf_run(pdf, [&](PdfDocument& document) { return document.open_pdi(call.name()); });
    call.returns(pdf_handle_value(opened));
}

void do_nothing(Call& call, const Resource<PdfObject>& pdf) {
    pdf_run(pdf, [](PdfDocument& /*document*/) {});
    call.returns(true);
}

}  // namespace

void fn_pdf_open_pdi(Call& call) {
    const auto pdf = converted_arguments(call, 4, "ssl");
    if (!pdf) return;
    const Path name = call.path(1);
    if (name.refused() || !kiv_admit_path(name, OwnerCheck::existing_file)) return call.returns(false);
    open_nothing(call, pdf);
}

void fn_pdf_close_pdi(Call& call) {
    if (const auto pdf = converted_arguments(call, 2, "l")) do_nothing(call, pdf);
}

void fn_pdf_open_pdi_page(Call& call) {
    if (const auto pdf = converted_arguments(call, 4, "lls")) open_nothing(call, pdf);
}

void fn_pdf_place_pdi_page(Call& call) {
    if (const auto pdf = converted_arguments(call, 6, "ldddd")) do_nothing(call, pdf);
}

void fn_pdf_close_pdi_page(Call& call) {
    if (const auto pdf = converted_arguments(call, 2, "l")) do_nothing(call, pdf);
}

// The kit answers no text.
void fn_pdf_get_pdi_parameter(Call& call) {
    if (const auto pdf = converted_arguments(call, 5, "slll")) {
        pdf_run(pdf, [](PdfDocument& /*document*/) {});
        call.returns(false);
    }
}

void fn_pdf_get_pdi_value(Call& call) {
    if (const auto pdf = converted_arguments(call, 5, "slll")) {
        pdf_run(pdf, [](PdfDocument& /*document*/) {});
        call.returns(0.0);
    }
}

}  // namespace kiv
