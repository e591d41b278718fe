// The pdf module's start-up, information section and function table.
#include "ext/pdf/module.h"

#include "engine/core/errors.h"
#include "ext/pdf/functions.h"
#include "ext/pdf/kit/document.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// The kit's version is part of the interface that scripts were written for.
Status kiv_pdf_startup(const ModuleEntry& /*module*/) {
    // Both parts have to match exactly: 4.0 passes, while 4.1 and 3.0 are each reported. Whoever
    // raises the kit's version has to change this test along with it, or every start of the module
    // reports the mismatch.
    if (pdf_kit_major_version != 4 || pdf_kit_minor_version != 0) {
        vorn_report_error(Level::error, "PDFlib error: Version mismatch in wrapper code");
    }
    // Startup sets up no state of its own, so nothing here has to be undone when the module ends.
    // Documents come into being later, one with each PdfObject.
    return Status::ok;
}

// The rows are fixed texts, paired as label and value. The version shown here is not derived from
// the constants that kiv_pdf_startup compares, so a change to the kit's version has to be made in
// both places to keep the section and the check in agreement.
void kiv_pdf_info(const ModuleEntry& module) {
    kiv_info_module_section(
        module,
        {{"PDF Support", "enabled"}, {"PDFlib GmbH Version", "4.0.1"}, {"Revision", "$Revision: 1.1.1.1 $"}});
}

// Each row ties the name a script calls to its handler, and the handler is always the same name
// with fn_ in front. A row holds no argument counts: the handlers check those themselves, through
// expect_args or count(), so a changed signature needs no edit here. Mind the close pairs:
// pdf_setfont takes a font handle and a size, while pdf_set_font takes a font name, a size and an
// encoding and looks the font up itself. The pdi rows stay listed although the kit cannot place
// such pages, so that scripts calling them get a failure value or a warning and not an unknown
// function.
constexpr FunctionEntry functions[] = {
    // Documents, pages, parameters, fonts and text; the graphics state, paths, colours, patterns and
    // templates; bookmarks and annotations.
    {"pdf_new", fn_pdf_new},
    {"pdf_open", fn_pdf_open},
    {"pdf_open_file", fn_pdf_open_file},
    {"pdf_get_buffer", fn_pdf_get_buffer},
    {"pdf_close", fn_pdf_close},
    {"pdf_delete", fn_pdf_delete},
    {"pdf_begin_page", fn_pdf_begin_page},
    {"pdf_end_page", fn_pdf_end_page},
    {"pdf_get_majorversion", fn_pdf_get_majorversion},
    {"pdf_get_minorversion", fn_pdf_get_minorversion},
    {"pdf_set_info", fn_pdf_set_info},
    {"pdf_set_info_creator", fn_pdf_set_info_creator},
    {"pdf_set_info_title", fn_pdf_set_info_title},
    {"pdf_set_info_subject", fn_pdf_set_info_subject},
    {"pdf_set_info_author", fn_pdf_set_info_author},
    {"pdf_set_info_keywords", fn_pdf_set_info_keywords},
    {"pdf_set_parameter", fn_pdf_set_parameter},
    {"pdf_get_parameter", fn_pdf_get_parameter},
    {"pdf_set_value", fn_pdf_set_value},
    {"pdf_get_value", fn_pdf_get_value},
    {"pdf_set_leading", fn_pdf_set_leading},
    {"pdf_set_text_rendering", fn_pdf_set_text_rendering},
    {"pdf_set_horiz_scaling", fn_pdf_set_horiz_scaling},
    {"pdf_set_text_rise", fn_pdf_set_text_rise},
    {"pdf_set_char_spacing", fn_pdf_set_char_spacing},
    {"pdf_set_word_spacing", fn_pdf_set_word_spacing},
    {"pdf_set_duration", fn_pdf_set_duration},
    {"pdf_set_transition", fn_pdf_set_transition},
    {"pdf_findfont", fn_pdf_findfont},
    {"pdf_setfont", fn_pdf_setfont},
    {"pdf_set_font", fn_pdf_set_font},
    {"pdf_get_font", fn_pdf_get_font},
    {"pdf_get_fontname", fn_pdf_get_fontname},
    {"pdf_get_fontsize", fn_pdf_get_fontsize},
    {"pdf_show", fn_pdf_show},
    {"pdf_show_xy", fn_pdf_show_xy},
    {"pdf_continue_text", fn_pdf_continue_text},
    {"pdf_show_boxed", fn_pdf_show_boxed},
    {"pdf_stringwidth", fn_pdf_stringwidth},
    {"pdf_set_text_pos", fn_pdf_set_text_pos},
    {"pdf_save", fn_pdf_save},
    {"pdf_restore", fn_pdf_restore},
    {"pdf_translate", fn_pdf_translate},
    {"pdf_scale", fn_pdf_scale},
    {"pdf_rotate", fn_pdf_rotate},
    {"pdf_skew", fn_pdf_skew},
    {"pdf_concat", fn_pdf_concat},
    {"pdf_setmatrix", fn_pdf_setmatrix},
    {"pdf_initgraphics", fn_pdf_initgraphics},
    {"pdf_setflat", fn_pdf_setflat},
    {"pdf_setlinejoin", fn_pdf_setlinejoin},
    {"pdf_setlinecap", fn_pdf_setlinecap},
    {"pdf_setmiterlimit", fn_pdf_setmiterlimit},
    {"pdf_setlinewidth", fn_pdf_setlinewidth},
    {"pdf_setdash", fn_pdf_setdash},
    {"pdf_setpolydash", fn_pdf_setpolydash},
    {"pdf_moveto", fn_pdf_moveto},
    {"pdf_lineto", fn_pdf_lineto},
    {"pdf_curveto", fn_pdf_curveto},
    {"pdf_circle", fn_pdf_circle},
    {"pdf_rect", fn_pdf_rect},
    {"pdf_arc", fn_pdf_arc},
    {"pdf_arcn", fn_pdf_arcn},
    {"pdf_closepath", fn_pdf_closepath},
    {"pdf_stroke", fn_pdf_stroke},
    {"pdf_closepath_stroke", fn_pdf_closepath_stroke},
    {"pdf_fill", fn_pdf_fill},
    {"pdf_fill_stroke", fn_pdf_fill_stroke},
    {"pdf_closepath_fill_stroke", fn_pdf_closepath_fill_stroke},
    {"pdf_clip", fn_pdf_clip},
    {"pdf_endpath", fn_pdf_endpath},
    {"pdf_setgray_fill", fn_pdf_setgray_fill},
    {"pdf_setgray_stroke", fn_pdf_setgray_stroke},
    {"pdf_setgray", fn_pdf_setgray},
    {"pdf_setrgbcolor_fill", fn_pdf_setrgbcolor_fill},
    {"pdf_setrgbcolor_stroke", fn_pdf_setrgbcolor_stroke},
    {"pdf_setrgbcolor", fn_pdf_setrgbcolor},
    {"pdf_setcolor", fn_pdf_setcolor},
    {"pdf_makespotcolor", fn_pdf_makespotcolor},
    {"pdf_begin_pattern", fn_pdf_begin_pattern},
    {"pdf_end_pattern", fn_pdf_end_pattern},
    {"pdf_begin_template", fn_pdf_begin_template},
    {"pdf_end_template", fn_pdf_end_template},
    {"pdf_add_bookmark", fn_pdf_add_bookmark},
    {"pdf_add_outline", fn_pdf_add_outline},
    {"pdf_add_weblink", fn_pdf_add_weblink},
    {"pdf_add_pdflink", fn_pdf_add_pdflink},
    {"pdf_add_locallink", fn_pdf_add_locallink},
    {"pdf_add_launchlink", fn_pdf_add_launchlink},
    {"pdf_add_note", fn_pdf_add_note},
    {"pdf_add_annotation", fn_pdf_add_annotation},
    {"pdf_attach_file", fn_pdf_attach_file},
    {"pdf_set_border_style", fn_pdf_set_border_style},
    {"pdf_set_border_color", fn_pdf_set_border_color},
    {"pdf_set_border_dash", fn_pdf_set_border_dash},
    {"pdf_open_image_file", fn_pdf_open_image_file},
    {"pdf_open_gif", fn_pdf_open_gif},
    {"pdf_open_jpeg", fn_pdf_open_jpeg},
    {"pdf_open_png", fn_pdf_open_png},
    {"pdf_open_tiff", fn_pdf_open_tiff},
    {"pdf_open_ccitt", fn_pdf_open_ccitt},
    {"pdf_open_image", fn_pdf_open_image},
    {"pdf_open_memory_image", fn_pdf_open_memory_image},
    {"pdf_close_image", fn_pdf_close_image},
    {"pdf_place_image", fn_pdf_place_image},
    {"pdf_get_image_width", fn_pdf_get_image_width},
    {"pdf_get_image_height", fn_pdf_get_image_height},
    {"pdf_add_thumbnail", fn_pdf_add_thumbnail},
    {"pdf_open_pdi", fn_pdf_open_pdi},
    {"pdf_close_pdi", fn_pdf_close_pdi},
    {"pdf_open_pdi_page", fn_pdf_open_pdi_page},
    {"pdf_place_pdi_page", fn_pdf_place_pdi_page},
    {"pdf_close_pdi_page", fn_pdf_close_pdi_page},
    {"pdf_get_pdi_parameter", fn_pdf_get_pdi_parameter},
    {"pdf_get_pdi_value", fn_pdf_get_pdi_value},
};

}  // namespace

// The extern declaration in module.h has to be seen before this definition: a const object at
// namespace scope is otherwise private to its source file, and other files could not link to it.
// The initializers must keep the order in which ModuleEntry declares its members, and members not
// named here take their defaults. The table and the two hooks are private to this file and reach
// the engine only through this entry. The table has static storage, so it lasts as long as the
// entry that refers to it.
const ModuleEntry pdf_module{
    .name = "pdf",
    .functions = functions,
    .module_startup = kiv_pdf_startup,
    .info = kiv_pdf_info,
};

}  // namespace kiv
