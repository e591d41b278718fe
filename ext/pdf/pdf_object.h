// The "pdf object" resource, and what every pdf function does around its kit operation: the document
// argument, the numbers and handles it hands the kit, and the kit's reports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/scope_guard.h"
#include "engine/module/call.h"
#include "engine/module/library_relay.h"
#include "ext/pdf/kit/document.h"
#include "ext/standard/files/whole_file.h"
#include "main/output/library_output.h"

namespace kiv {

class PdfObject final : public ResourceObject {
public:
    static constexpr const char* resource_label = "pdf object";
    const char* type_name() const override { return resource_label; }

    // Null once a fatal kit error has deleted the document; the resource lives on until its id is let go.
    std::unique_ptr<PdfDocument> document = std::make_unique<PdfDocument>();

    // Where a document written to the response puts its bytes while a kit operation runs.
    LibraryOutput* response = nullptr;
};

// The document argument, after the count check; empty after the resource warning.
Resource<PdfObject> pdf_document_argument(const Call& call);

// A script number as the kit takes it: out of the float range it becomes an infinity, which the kit refuses.
float pdf_float(double number);
float pdf_float_argument(const Call& call, size_t position);

// A script handle made 0-based, in 64 bits so that the smallest integer cannot overflow.
std::int64_t pdf_handle_argument(const Call& call, size_t position);

// A text that the kit takes as a C string, which ends at its first NUL.
std::string pdf_c_text(const String& text);

// The kit's warnings, then its fatal error, which deletes the document and ends the script.
void pdf_make_reports(PdfObject& pdf);

// One kit operation. Bytes for the response go out once the kit has returned, then the reports are made. The
// resource is held throughout, since a report can run script code that deletes the document.
template <class Operation>
auto pdf_run(const Resource<PdfObject>& pdf, Operation&& operation) {
    using Result = std::invoke_result_t<Operation&, PdfDocument&>;
    if (!pdf->document) pdf_make_reports(*pdf);
    LibraryRelay relay;
    LibraryOutput output(relay);
    const auto run = [&] {
        const ScopedChange routed(pdf->response, &output);
        return relay.call(pdf, [&] { return operation(*pdf->document); });
    };
    if constexpr (std::is_void_v<Result>) {
        run();
        output.send();
        pdf_make_reports(*pdf);
    } else {
        Result result = run();
        output.send();
        pdf_make_reports(*pdf);
        return result;
    }
}

// A kit handle as the script sees it: 1 more, so that 0 means failure.
inline Value pdf_handle_value(int handle) {
    return Value(static_cast<Long>(handle) + 1);
}

// A file that the script names, read whole: when a check refuses its name the function answers false, and
// when it cannot be read the kit says why.
WholeFile pdf_read_input_file(const String& name);

}  // namespace kiv
