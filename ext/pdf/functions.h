// The script functions of the pdf module, by the file that holds them.
#pragma once

namespace kiv {

// Declares the functions behind the script's pdf calls, all with one signature, so a single
// function pointer type fits them. They return void because a result travels through Call: a
// function that stops at a bad argument simply returns, often without setting one. Work starts
// with pdf_new or pdf_open, which give the document's id; the drawing and image functions then
// take that id as argument 0. Call is only declared here, as references need no definition, and a
// source file that uses its members must include the real one.
class Call;

// documents.cpp
void fn_pdf_new(Call& call);
// Takes an optional file stream and writes to the response without one. Returns the new document's
// id, or false when the output cannot be opened.
void fn_pdf_open(Call& call);
// Works on a document that exists already, such as one from pdf_new, and returns true or false,
// not an id.
void fn_pdf_open_file(Call& call);
void fn_pdf_get_buffer(Call& call);
void fn_pdf_close(Call& call);
void fn_pdf_delete(Call& call);
void fn_pdf_begin_page(Call& call);
void fn_pdf_end_page(Call& call);
void fn_pdf_get_majorversion(Call& call);
void fn_pdf_get_minorversion(Call& call);
void fn_pdf_set_info(Call& call);
void fn_pdf_set_info_creator(Call& call);
void fn_pdf_set_info_title(Call& call);
void fn_pdf_set_info_subject(Call& call);
void fn_pdf_set_info_author(Call& call);
void fn_pdf_set_info_keywords(Call& call);

// text_functions.cpp
void fn_pdf_set_parameter(Call& call);
void fn_pdf_get_parameter(Call& call);
void fn_pdf_set_value(Call& call);
void fn_pdf_get_value(Call& call);
void fn_pdf_set_leading(Call& call);
void fn_pdf_set_text_rendering(Call& call);
void fn_pdf_set_horiz_scaling(Call& call);
void fn_pdf_set_text_rise(Call& call);
void fn_pdf_set_char_spacing(Call& call);
void fn_pdf_set_word_spacing(Call& call);
void fn_pdf_set_duration(Call& call);
void fn_pdf_set_transition(Call& call);
void fn_pdf_findfont(Call& call);
void fn_pdf_setfont(Call& call);
void fn_pdf_set_font(Call& call);
void fn_pdf_get_font(Call& call);
void fn_pdf_get_fontname(Call& call);
void fn_pdf_get_fontsize(Call& call);
void fn_pdf_show(Call& call);
void fn_pdf_show_xy(Call& call);
void fn_pdf_continue_text(Call& call);
void fn_pdf_show_boxed(Call& call);
void fn_pdf_stringwidth(Call& call);
void fn_pdf_set_text_pos(Call& call);

// graphics_functions.cpp
void fn_pdf_save(Call& call);
void fn_pdf_restore(Call& call);
void fn_pdf_translate(Call& call);
void fn_pdf_scale(Call& call);
void fn_pdf_rotate(Call& call);
void fn_pdf_skew(Call& call);
void fn_pdf_concat(Call& call);
void fn_pdf_setmatrix(Call& call);
void fn_pdf_initgraphics(Call& call);
void fn_pdf_setflat(Call& call);
void fn_pdf_setlinejoin(Call& call);
void fn_pdf_setlinecap(Call& call);
void fn_pdf_setmiterlimit(Call& call);
void fn_pdf_setlinewidth(Call& call);
void fn_pdf_setdash(Call& call);
void fn_pdf_setpolydash(Call& call);
void fn_pdf_moveto(Call& call);
void fn_pdf_lineto(Call& call);
void fn_pdf_curveto(Call& call);
void fn_pdf_circle(Call& call);
void fn_pdf_rect(Call& call);
void fn_pdf_arc(Call& call);
void fn_pdf_arcn(Call& call);
void fn_pdf_closepath(Call& call);
void fn_pdf_stroke(Call& call);
void fn_pdf_closepath_stroke(Call& call);
void fn_pdf_fill(Call& call);
void fn_pdf_fill_stroke(Call& call);
void fn_pdf_closepath_fill_stroke(Call& call);
void fn_pdf_clip(Call& call);
void fn_pdf_endpath(Call& call);
void fn_pdf_setgray_fill(Call& call);
void fn_pdf_setgray_stroke(Call& call);
void fn_pdf_setgray(Call& call);
void fn_pdf_setrgbcolor_fill(Call& call);
void fn_pdf_setrgbcolor_stroke(Call& call);
void fn_pdf_setrgbcolor(Call& call);
// Takes one to four colour components after the type and the space, so four to seven arguments in
// all.
void fn_pdf_setcolor(Call& call);
void fn_pdf_makespotcolor(Call& call);
// Returns a handle, or 0 on failure, as pdf_makespotcolor and pdf_begin_template do.
void fn_pdf_begin_pattern(Call& call);
void fn_pdf_end_pattern(Call& call);
void fn_pdf_begin_template(Call& call);
void fn_pdf_end_template(Call& call);

// annotation_functions.cpp
void fn_pdf_add_bookmark(Call& call);
void fn_pdf_add_outline(Call& call);
void fn_pdf_add_weblink(Call& call);
void fn_pdf_add_pdflink(Call& call);
void fn_pdf_add_locallink(Call& call);
void fn_pdf_add_launchlink(Call& call);
void fn_pdf_add_note(Call& call);
void fn_pdf_add_annotation(Call& call);
void fn_pdf_attach_file(Call& call);
void fn_pdf_set_border_style(Call& call);
void fn_pdf_set_border_color(Call& call);
void fn_pdf_set_border_dash(Call& call);

// image_functions.cpp
void fn_pdf_open_image_file(Call& call);
// On a kit failure this and the jpeg, png, tiff and ccitt openers return 0, whereas
// pdf_open_image_file returns false. A file that is not admitted gives false in all of them.
void fn_pdf_open_gif(Call& call);
void fn_pdf_open_jpeg(Call& call);
void fn_pdf_open_png(Call& call);
void fn_pdf_open_tiff(Call& call);
void fn_pdf_open_ccitt(Call& call);
void fn_pdf_open_image(Call& call);
// Needs the GD module at run time; without it the call raises an error.
void fn_pdf_open_memory_image(Call& call);
void fn_pdf_close_image(Call& call);
void fn_pdf_place_image(Call& call);
void fn_pdf_get_image_width(Call& call);
void fn_pdf_get_image_height(Call& call);
void fn_pdf_add_thumbnail(Call& call);

// pdi_functions.cpp
void fn_pdf_open_pdi(Call& call);
void fn_pdf_close_pdi(Call& call);
void fn_pdf_open_pdi_page(Call& call);
void fn_pdf_place_pdi_page(Call& call);
void fn_pdf_close_pdi_page(Call& call);
void fn_pdf_get_pdi_parameter(Call& call);
void fn_pdf_get_pdi_value(Call& call);

}  // namespace kiv
