// Bookmarks, links, notes and attached files, and the border that later annotations get.
#include "ext/pdf/functions.h"
#include "ext/pdf/pdf_object.h"

namespace kiv {
namespace {

// Turns script calls into calls on a PdfDocument. Each function checks the argument count, fetches
// the document from the call, converts its other arguments into locals and only then changes the
// document inside pdf_run; a wrong count or no document ends it before anything is changed. Where
// there is a rectangle it fills arguments 1 to 4, read by rect_arguments, so a function's own
// arguments begin at 5. The border setters store their values in the document rather than in an
// annotation. Apart from bookmarks, which return a number, success is reported as true.
PdfRect rect_arguments(const Call& call) {
    return {pdf_float_argument(call, 1), pdf_float_argument(call, 2), pdf_float_argument(call, 3),
            pdf_float_argument(call, 4)};
}

// Parent and open may be left out and then count as 0; any other value of open means true. The
// script gets the number that the document gave the bookmark, not a plain true.
void add_bookmark(Call& call) {
    if (!call.expect_args(2, 4)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string text = pdf_c_text(call.string(1));
    const Long parent = call.integer_or(2, 0);
    const Long open = call.integer_or(3, 0);
    const int number =
        pdf_run(pdf, [&](PdfDocument& document) { return document.add_bookmark(text, parent, open != 0); });
    call.returns(Long{number});
}

}  // namespace

void fn_pdf_add_bookmark(Call& call) {
    add_bookmark(call);
}
// A second script name for the same operation, with the same arguments and result.
void fn_pdf_add_outline(Call& call) {
    add_bookmark(call);
}

void fn_pdf_add_weblink(Call& call) {
    // Six arguments: the document, four for the rectangle and the address.
    if (!call.expect_args(6)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    const std::string url = pdf_c_text(call.string(5));
    pdf_run(pdf, [&](PdfDocument& document) { document.add_weblink(rect, url); });
    call.returns(true);
}

// The target is in another file, so the file name comes first at 5, with the page at 6 and the
// destination at 7.
void fn_pdf_add_pdflink(Call& call) {
    if (!call.expect_args(8)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    const std::string file = pdf_c_text(call.string(5));
    const Long page = call.integer(6);
    const std::string dest = pdf_c_text(call.string(7));
    pdf_run(pdf, [&](PdfDocument& document) { document.add_pdflink(rect, file, page, dest); });
    call.returns(true);
}

// Like fn_pdf_add_pdflink without the file name, which moves the page to 5 and the destination to
// 6.
void fn_pdf_add_locallink(Call& call) {
    if (!call.expect_args(7)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    const Long page = call.integer(5);
    const std::string dest = pdf_c_text(call.string(6));
    pdf_run(pdf, [&](PdfDocument& document) { document.add_locallink(rect, page, dest); });
    call.returns(true);
}

// Takes the same argument layout as fn_pdf_add_weblink, but 5 names a file and goes to
// add_launchlink.
void fn_pdf_add_launchlink(Call& call) {
    if (!call.expect_args(6)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    const std::string file = pdf_c_text(call.string(5));
    pdf_run(pdf, [&](PdfDocument& document) { document.add_launchlink(rect, file); });
    call.returns(true);
}

// Here contents come before title, the order that add_note takes as well. Any open value other
// than 0 shows the note open.
void fn_pdf_add_note(Call& call) {
    if (!call.expect_args(9)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    const std::string contents = pdf_c_text(call.string(5));
    const std::string title = pdf_c_text(call.string(6));
    const std::string icon = pdf_c_text(call.string(7));
    const Long open = call.integer(8);
    pdf_run(pdf, [&](PdfDocument& document) { document.add_note(rect, contents, title, icon, open != 0); });
    call.returns(true);
}

// The older form: title before content, an open note with the "note" icon.
void fn_pdf_add_annotation(Call& call) {
    if (!call.expect_args(7)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    const std::string title = pdf_c_text(call.string(5));
    const std::string contents = pdf_c_text(call.string(6));
    // Both texts are strings, so the compiler would not notice a mix-up: the script's order is
    // title, contents, while add_note wants contents, title.
    pdf_run(pdf, [&](PdfDocument& document) { document.add_note(rect, contents, title, "note", true); });
    call.returns(true);
}

// True even when the file cannot be read: the kit then only warns.
void fn_pdf_attach_file(Call& call) {
    if (!call.expect_args(10)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const PdfRect rect = rect_arguments(call);
    // Kept as the script's String because pdf_read_input_file takes it in that form; the converted
    // copy for the document is made only after the file has been admitted.
    const String filename = call.string(5);
    const std::string description = pdf_c_text(call.string(6));
    const std::string author = pdf_c_text(call.string(7));
    const std::string mimetype = pdf_c_text(call.string(8));
    const std::string icon = pdf_c_text(call.string(9));
    const WholeFile input = pdf_read_input_file(filename);
    // A file that is not admitted is the one case that returns false, and the document is left
    // untouched. An admitted file without bytes goes on, and attach_file receives an empty
    // optional.
    if (!input.admitted) return call.returns(false);
    const std::string shown = pdf_c_text(filename);
    pdf_run(pdf, [&](PdfDocument& document) {
        // Only a view of the bytes, so `input` has to stay alive until pdf_run returns. An empty
        // file still gives a view, of length zero, and so differs from an unreadable one.
        const std::optional<std::string_view> contents =
            input.bytes ? std::optional<std::string_view>(*input.bytes) : std::nullopt;
        document.attach_file(rect, shown, contents, description, author, mimetype, icon);
    });
    call.returns(true);
}

void fn_pdf_set_border_style(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string style = pdf_c_text(call.string(1));
    const float width = pdf_float_argument(call, 2);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_border_style(style, width); });
    call.returns(true);
}

// The three components are passed on as given, in the order red, green, blue; no range is enforced
// here.
void fn_pdf_set_border_color(Call& call) {
    if (!call.expect_args(4)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const float red = pdf_float_argument(call, 1);
    const float green = pdf_float_argument(call, 2);
    const float blue = pdf_float_argument(call, 3);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_border_color(red, green, blue); });
    call.returns(true);
}

// The first length is for the dashes and the second for the gaps; both are passed on as given.
void fn_pdf_set_border_dash(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const float black = pdf_float_argument(call, 1);
    const float white = pdf_float_argument(call, 2);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_border_dash(black, white); });
    call.returns(true);
}

}  // namespace kiv
