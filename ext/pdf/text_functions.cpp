// The kit's parameters and values, fonts and text.
#include "engine/value/number_text.h"
#include "ext/pdf/functions.h"
#include "ext/pdf/pdf_object.h"

namespace kiv {
namespace {

// The keys whose modifier is an image or font handle, which the kit counts from 0.
constexpr std::string_view handle_keys[] = {"imagewidth", "imageheight", "resx",     "resy",
                                            "capheight",  "ascender",    "descender"};

// The shared body of the seven setters below that take a document and one number; they differ only
// in the key. The argument count is checked before the document is fetched, and the number is
// converted only once there is a document.
void set_value(Call& call, std::string_view key) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const float value = pdf_float_argument(call, 1);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_value(key, value); });
    call.returns(true);
}

// Each call is a complete kit operation with its own reports, so a warning can appear here before
// the caller's main operation has begun. The modifier is 0 because the keys asked for through this
// function, "font" and "fontsize", are not among handle_keys.
float current_value(const Resource<PdfObject>& pdf, std::string_view key) {
    return pdf_run(pdf, [&](PdfDocument& document) { return document.get_value(key, 0); });
}

}  // namespace

void fn_pdf_set_parameter(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // Key and value both end at their first NUL, unlike the text of the show functions, which is
    // handed on whole.
    const std::string key = pdf_c_text(call.string(1));
    const std::string value = pdf_c_text(call.string(2));
    pdf_run(pdf, [&](PdfDocument& document) { document.set_parameter(key, value); });
    call.returns(true);
}

void fn_pdf_get_parameter(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string key = pdf_c_text(call.string(1));
    const float modifier = call.has(2) ? pdf_float_argument(call, 2) : 0;
    const std::optional<std::string> text =
        pdf_run(pdf, [&](PdfDocument& document) { return document.get_parameter(key, modifier); });
    // Only a missing answer becomes false; a text of length zero is still returned as a string.
    call.returns(text ? Value(String(*text)) : Value(false));
}

void fn_pdf_set_value(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string key = pdf_c_text(call.string(1));
    const float value = pdf_float_argument(call, 2);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_value(key, value); });
    call.returns(true);
}

// The handle keys need the modifier and hand the kit modifier - 1; "font" ignores it and answers the handle.
void fn_pdf_get_value(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string key = pdf_c_text(call.string(1));
    // The modifier stays a double until the 1 has been subtracted. Handle 16777217 gives 16777216,
    // which a float holds exactly; narrowed first, it would round to 16777216 and then give
    // 16777215, a different handle.
    const double modifier = call.has(2) ? call.real(2) : 0;
    const bool takes_handle =
        std::find(std::begin(handle_keys), std::end(handle_keys), key) != std::end(handle_keys);
    // The count check above lets two arguments through for every key, so the handle keys need this
    // second check once the key is known. Without it a missing modifier would be handed on as
    // handle -1.
    if (takes_handle && !call.has(2)) return call.wrong_arg_count();
    // For "imagewidth" a modifier of 3 is handed on as 2, for a key outside handle_keys 3 stays 3,
    // and for "font" it is 0 whatever the script gave.
    const float handed = key == "font" ? 0 : pdf_float(takes_handle ? modifier - 1 : modifier);
    const float value = pdf_run(pdf, [&](PdfDocument& document) { return document.get_value(key, handed); });
    // The kit counts fonts from 0 and the script from 1, so the kit's 0 is answered as 1. The
    // answer is a real number even for a handle, whereas pdf_get_font gives an integer.
    call.returns(key == "font" ? static_cast<double>(value) + 1 : static_cast<double>(value));
}

void fn_pdf_set_leading(Call& call) {
    set_value(call, "leading");
}
void fn_pdf_set_text_rendering(Call& call) {
    set_value(call, "textrendering");
}
void fn_pdf_set_horiz_scaling(Call& call) {
    set_value(call, "horizscaling");
}
void fn_pdf_set_text_rise(Call& call) {
    set_value(call, "textrise");
}
void fn_pdf_set_char_spacing(Call& call) {
    set_value(call, "charspacing");
}
void fn_pdf_set_word_spacing(Call& call) {
    set_value(call, "wordspacing");
}
void fn_pdf_set_duration(Call& call) {
    set_value(call, "duration");
}

void fn_pdf_set_transition(Call& call) {
    static constexpr const char* names[] = {"none", "split",    "blinds",  "box",
                                            "wipe", "dissolve", "glitter", "replace"};
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const Long type = call.integer(1);
    // The range is tested on the full integer before it is used as an index. Type 3 picks "box"
    // and 7 picks "replace"; 0, 8 and negative numbers all fall back to "none".
    const char* name = type >= 1 && type <= 7 ? names[type] : names[0];
    pdf_run(pdf, [&](PdfDocument& document) { document.set_parameter("transition", name); });
    call.returns(true);
}

void fn_pdf_findfont(Call& call) {
    if (!call.expect_args(3, 4)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string name = pdf_c_text(call.string(1));
    const std::string encoding = pdf_c_text(call.string(2));
    const Long embed = call.integer_or(3, 0);
    const int font =
        pdf_run(pdf, [&](PdfDocument& document) { return document.find_font(name, encoding, embed); });
    // A negative result is turned into false before the handle conversion, which would otherwise
    // make the integer 0 out of -1. The first font, 0 in the kit, is answered as 1.
    call.returns(font < 0 ? Value(false) : pdf_handle_value(font));
}

void fn_pdf_setfont(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // The script's handle 1 is the kit's font 0. A handle of 0 goes on as -1, with no range check
    // on this side.
    const std::int64_t font = pdf_handle_argument(call, 1);
    const float size = pdf_float_argument(call, 2);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_font(font, size); });
    call.returns(true);
}

// Does the work of pdf_findfont and pdf_setfont in one call, as two kit operations. Reports from
// the lookup are made before the font is selected, and a font that is not found ends the call with
// the size unused and no font set.
void fn_pdf_set_font(Call& call) {
    if (!call.expect_args(4, 5)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string name = pdf_c_text(call.string(1));
    const float size = pdf_float_argument(call, 2);
    const std::string encoding = pdf_c_text(call.string(3));
    const Long embed = call.integer_or(4, 0);
    const int font =
        pdf_run(pdf, [&](PdfDocument& document) { return document.find_font(name, encoding, embed); });
    if (font < 0) return call.fail("Font %s not found", name.c_str());
    // The number comes straight from find_font and already counts from 0, so it must not pass
    // through pdf_handle_argument, which would select the font before it.
    pdf_run(pdf, [&](PdfDocument& document) { document.set_font(font, size); });
    call.returns(true);
}

void fn_pdf_get_font(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // The kit gives its font number as a float; it is made an integer first and then raised by 1,
    // so the result can be passed back to pdf_setfont or pdf_stringwidth as it is.
    call.returns(double_to_long(current_value(pdf, "font")) + 1);
}

void fn_pdf_get_fontname(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::optional<std::string> name =
        pdf_run(pdf, [&](PdfDocument& document) { return document.get_parameter("fontname", 0); });
    call.returns(name ? Value(String(*name)) : Value(false));
}

void fn_pdf_get_fontsize(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    call.returns(static_cast<double>(current_value(pdf, "fontsize")));
}

void fn_pdf_show(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // The text keeps any NUL bytes it contains, since it does not go through pdf_c_text.
    const String text = call.string(1);
    pdf_run(pdf, [&](PdfDocument& document) { document.show(text); });
    call.returns(true);
}

void fn_pdf_show_xy(Call& call) {
    if (!call.expect_args(4)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String text = call.string(1);
    const float x = pdf_float_argument(call, 2);
    const float y = pdf_float_argument(call, 3);
    pdf_run(pdf, [&](PdfDocument& document) { document.show_xy(text, x, y); });
    call.returns(true);
}

void fn_pdf_continue_text(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String text = call.string(1);
    pdf_run(pdf, [&](PdfDocument& document) { document.continue_text(text); });
    call.returns(true);
}

void fn_pdf_show_boxed(Call& call) {
    if (!call.expect_args(7, 8)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String text = call.string(1);
    const float left = pdf_float_argument(call, 2);
    const float top = pdf_float_argument(call, 3);
    const float width = pdf_float_argument(call, 4);
    const float height = pdf_float_argument(call, 5);
    // The mode, and the feature after it, are cut at the first NUL as kit keywords, while the text
    // to be shown is not.
    const std::string mode = pdf_c_text(call.string(6));
    const std::string feature = call.has(7) ? pdf_c_text(call.string(7)) : "";
    const int left_over = pdf_run(pdf, [&](PdfDocument& document) {
        return document.show_boxed(text, left, top, width, height, mode, feature);
    });
    // This is a plain number and not a handle, so it is returned without the 1 that
    // pdf_handle_value adds.
    call.returns(Long{left_over});
}

void fn_pdf_stringwidth(Call& call) {
    // expect_args takes a lower and an upper bound and would let 3 through, which is a font
    // without its size. With only 2 and 4 allowed, the presence of argument 2 below also proves
    // that argument 3 is there.
    if (call.count() != 2 && call.count() != 4) return call.wrong_arg_count();
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String text = call.string(1);
    std::int64_t font = 0;
    float size = 0;
    if (call.has(2)) {
        font = pdf_handle_argument(call, 2);
        size = pdf_float_argument(call, 3);
    } else {
        // The current font already counts from 0 and is used unchanged, while a handle from the
        // script is lowered by 1 above: both a script handle of 1 and a current font of 0 end as
        // 0. With two arguments the function thus runs three kit operations: font, size and width.
        font = double_to_long(current_value(pdf, "font"));
        size = current_value(pdf, "fontsize");
    }
    const float width =
        pdf_run(pdf, [&](PdfDocument& document) { return document.string_width(text, font, size); });
    call.returns(static_cast<double>(width));
}

void fn_pdf_set_text_pos(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const float x = pdf_float_argument(call, 1);
    const float y = pdf_float_argument(call, 2);
    pdf_run(pdf, [&](PdfDocument& document) { document.set_text_pos(x, y); });
    call.returns(true);
}

}  // namespace kiv
