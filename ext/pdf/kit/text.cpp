// The kit's fonts, text and values: finding the standard fonts, placing text, measuring it, and the numeric
// parameters.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ext/pdf/kit/document.h"

namespace kiv {
namespace {

// Chooses fonts, places and measures text, and reads and sets numeric parameters for a
// PdfDocument. Showing text needs a font set in the current content; the text then goes out as
// operators, while the kit computes the pen position itself from the font's widths. The start of
// the line and the pen are kept apart, so a new line can go back to the left edge. A moved
// position is only noted, and show_at_current writes it before the next string. Box text takes the
// same path, one line at a time, after show_boxed has chosen the breaks.
std::optional<PdfEncoding> encoding_named(std::string_view name) {
    // "host" is taken as another name for winansi. An unknown name gives nullopt, which find_font
    // reports as -1 rather than as a fatal error.
    if (name == "winansi" || name == "host") return PdfEncoding::winansi;
    if (name == "macroman") return PdfEncoding::macroman;
    if (name == "builtin") return PdfEncoding::builtin;
    return std::nullopt;
}

void require_finite(std::initializer_list<float> numbers) {
    for (const float number : numbers) {
        if (!std::isfinite(number)) pdf_fatal("Illegal value: a number must be finite");
    }
}

constexpr std::string_view box_modes[] = {"left", "right", "center", "justify", "fulljustify"};

// A new line starts there; its position goes into the content with the next text.
void start_line_at(PdfContent& page, float x, float y) {
    // line_x stays at the start of the line for continue_text, while text_x moves on with each
    // string shown.
    page.text_x = page.line_x = x;
    page.text_y = page.line_y = y;
    // Without this reset show_at_current would write no Tm, and the text would follow the previous
    // string instead of starting here.
    page.position_written = false;
}

}  // namespace

std::int64_t PdfDocument::handle_of(float number) const {
    // The upper bound is exclusive because 2147483648 is one past the largest 32-bit integer. The
    // test for finite numbers comes first, as converting NaN or infinity to an integer is
    // undefined.
    if (!std::isfinite(number) || number < -2147483648.0F || number >= 2147483648.0F) {
        // pdf_number throws on a number that is not finite, which would replace this message with
        // its own, so 0 is printed instead.
        pdf_fatal("Illegal handle: " + pdf_number(std::isfinite(number) ? number : 0));
    }
    // The fraction is cut off towards zero: 2.9 gives handle 2.
    return static_cast<std::int64_t>(number);
}

// A handle is an index into fonts_, so this check has to come before that vector is indexed with a
// number from outside.
int PdfDocument::font_index(std::int64_t font) const {
    if (font < 0 || font >= static_cast<std::int64_t>(fonts_.size())) {
        pdf_fatal("Illegal font handle " + std::to_string(font));
    }
    return static_cast<int>(font);
}

int PdfDocument::find_font(std::string_view name, std::string_view encoding, int /*embed*/) {
    return guarded(
        [&] {
            require({Scope::document, Scope::page, Scope::template_, Scope::pattern}, "findfont");
            const std::optional<PdfEncoding> chosen = encoding_named(encoding);
            if (!chosen) return -1;
            for (const PdfFontMetrics& metrics : standard_font_metrics) {
                if (metrics.name != name) continue;
                // A symbolic font is offered only with its built-in encoding; any other choice
                // counts as not found.
                if (metrics.symbolic && *chosen != PdfEncoding::builtin) return -1;
                // Asking again for the same font and encoding returns the earlier handle, so one
                // pair never fills two entries. Metrics are compared by address, which works
                // because they are taken by reference from the standard table.
                for (size_t index = 0; index < fonts_.size(); ++index) {
                    if (fonts_[index].metrics == &metrics && fonts_[index].encoding == *chosen) {
                        return static_cast<int>(index);
                    }
                }
                // Entries are added at the end and the new index is the handle, so reordering or
                // erasing fonts_ would make handles already given out point at other fonts.
                fonts_.push_back({&metrics, *chosen, writer_.reserve()});
                return static_cast<int>(fonts_.size() - 1);
            }
            return -1;
        },
        -1);
}

void PdfDocument::set_font(std::int64_t font, float size) {
    guarded([&] {
        PdfContent& page = content("setfont");
        const int index = font_index(font);
        require_finite({size});
        // The handle is also the resource name: handle 3 is written as "/F3", and the size and Tf
        // follow it.
        page.raw("/F" + std::to_string(index) + " ");
        page.op({size}, "Tf");
        // The content records the font, and its text state keeps handle and size, because later
        // measuring and showing read them there and not from the operators.
        page.fonts.insert(index);
        page.state().text.font = index;
        page.state().text.size = size;
    });
}

// Widths are in thousandths of the font size: glyphs adding up to 2500 units at size 12 give 30.
// Character spacing is added for each byte, the last one included, and word spacing for each
// blank. Horizontal scaling is a percentage that applies to the spacing too, so 50 halves the
// whole sum.
float PdfDocument::width_of(std::string_view text, const Font& font, float size,
                            const PdfTextState& state) const {
    const auto& widths = font.metrics->widths(font.encoding);
    std::int64_t units = 0;
    std::int64_t spaces = 0;
    for (const char byte : text) {
        units += widths[static_cast<unsigned char>(byte)];
        spaces += byte == ' ';
    }
    float width = static_cast<float>(units) * size / 1000.0F;
    width += static_cast<float>(text.size()) * state.char_spacing +
             static_cast<float>(spaces) * state.word_spacing;
    return width * (state.horiz_scaling / 100.0F);
}

// Callers have to make sure that there is a current content, since content_ is dereferenced
// unchecked. The text state must hold a font, or the call ends in a fatal error before anything is
// written.
void PdfDocument::show_at_current(std::string_view text) {
    PdfContent& page = *content_;
    const PdfTextState& state = page.state().text;
    if (state.font < 0) pdf_fatal("No font set for the text");
    page.begin_text();
    // Tm is written only after a move. Strings shown one after another need none, because Tj
    // leaves the reader's pen at the end of the string.
    if (!page.position_written) {
        page.op({1, 0, 0, 1, page.text_x, page.text_y}, "Tm");
        page.position_written = true;
    }
    append_pdf_string(page.ops(), text);
    page.raw("Tj\n");
    // The kit's pen follows the reader's by the same width, and the check after it stops a
    // position that has overflowed from being carried into later text.
    page.text_x += width_of(text, fonts_[static_cast<size_t>(state.font)], state.size, state);
    require_finite({page.text_x});
}

void PdfDocument::show(std::string_view text) {
    guarded([&] {
        // The returned content is not needed here; the call comes first because show_at_current
        // uses content_ without a check of its own.
        content("show");
        show_at_current(text);
    });
}

void PdfDocument::show_xy(std::string_view text, float x, float y) {
    guarded([&] {
        PdfContent& page = content("show_xy");
        require_finite({x, y});
        start_line_at(page, x, y);
        show_at_current(text);
    });
}

void PdfDocument::continue_text(std::string_view text) {
    guarded([&] {
        PdfContent& page = content("continue_text");
        const PdfTextState& state = page.state().text;
        // The new line starts below the start of the last line, not below the pen. Without a
        // leading set, the font size serves: from y = 700 at size 12 the next line lies at 688.
        start_line_at(page, page.line_x, page.line_y - state.leading.value_or(state.size));
        show_at_current(text);
    });
}

void PdfDocument::set_text_pos(float x, float y) {
    guarded([&] {
        PdfContent& page = content("set_text_pos");
        require_finite({x, y});
        start_line_at(page, x, y);
    });
}

float PdfDocument::string_width(std::string_view text, std::int64_t font, float size) {
    return guarded(
        [&] {
            if (scope_ == Scope::object || scope_ == Scope::closed) wrong_scope("stringwidth");
            const int index = font_index(font);
            require_finite({size});
            // Outside any content the default spacing and scaling apply; inside one the current
            // values count, although font and size come from the arguments.
            const PdfTextState state = content_ ? content_->state().text : PdfTextState();
            return width_of(text, fonts_[static_cast<size_t>(index)], size, state);
        },
        0.0F);
}

// The box's upper left corner is (left, top) and it grows downwards. Lines break at blanks and at "\n"; a
// word longer than a line is broken inside. The first baseline lies one leading below the top, and a line is
// placed while its baseline stays inside the box. Each pass places at least one byte or stops, so the loop
// ends.
int PdfDocument::show_boxed(std::string_view text, float left, float top, float width, float height,
                            std::string_view mode, std::string_view feature) {
    return guarded(
        [&] {
            const bool blind = feature == "blind";
            if (!blind && !feature.empty()) pdf_fatal("Unknown feature '" + std::string(feature) + "'");
            if (std::find(std::begin(box_modes), std::end(box_modes), mode) == std::end(box_modes)) {
                pdf_fatal("Unknown text box mode '" + std::string(mode) + "'");
            }
            // A blind call only measures, so it needs no content to write to and is allowed in
            // more scopes than a real one.
            if (blind) {
                if (scope_ == Scope::object || scope_ == Scope::closed) wrong_scope("show_boxed");
            } else {
                content("show_boxed");
            }
            require_finite({left, top, width, height});
            const PdfTextState state = content_ ? content_->state().text : PdfTextState();
            if (state.font < 0) pdf_fatal("No font set for the text");
            const Font& font = fonts_[static_cast<size_t>(state.font)];
            const float leading = state.leading.value_or(state.size);
            const auto measure = [&](std::string_view piece) {
                return width_of(piece, font, state.size, state);
            };

            size_t position = 0;
            float baseline = top - leading;
            // With top 700, height 30 and leading 12 the baselines 688 and 676 are used; 664 lies
            // below the box's lower edge at 670 and ends the loop.
            while (position < text.size() && width > 0 && baseline >= top - height) {
                const size_t paragraph_end = std::min(text.find('\n', position), text.size());
                size_t end = position;
                float used = 0;
                while (end < paragraph_end) {
                    // Bytes can be measured singly because width_of is a plain sum over them;
                    // nothing depends on neighbouring bytes.
                    const float next = measure(text.substr(end, 1));
                    if (used + next > width) break;
                    used += next;
                    ++end;
                }
                size_t line_end = end;
                size_t next_start = end;
                const bool last_of_paragraph = end == paragraph_end;
                if (last_of_paragraph) {
                    // The newline itself is skipped. Text that ends in one leaves position at the
                    // size, so no empty line follows it.
                    next_start = end < text.size() ? end + 1 : end;
                } else {
                    // The search includes the byte that did not fit, so a word that exactly fills
                    // the line stays whole. For "one two" with room for three or for five bytes,
                    // the blank at 3 is found, the line is "one" and the next starts at 4.
                    const size_t blank = text.rfind(' ', end);
                    // The blank must lie after the line's first byte: an earlier one belongs to a
                    // line already placed, and one at position would give an empty line. If there
                    // is none, line_end stays at end and the word is split.
                    if (blank != std::string_view::npos && blank > position) {
                        line_end = blank;
                        next_start = blank + 1;
                    } else if (end == position) {
                        break;  // not even one character fits
                    }
                }
                const std::string_view line = text.substr(position, line_end - position);
                // Blind mode skips only the writing. Position and baseline move on alike, so with
                // the same text state it returns the same count as a real call.
                if (!blind) place_boxed_line(line, left, baseline, width, mode, last_of_paragraph);
                position = next_start;
                baseline -= leading;
            }
            // The result is the number of bytes that found no room, 0 when all were placed,
            // clamped to what an int can hold.
            return static_cast<int>(
                std::min<size_t>(text.size() - position, std::numeric_limits<int>::max()));
        },
        0);
}

void PdfDocument::place_boxed_line(std::string_view line, float left, float baseline, float width,
                                   std::string_view mode, bool last_of_paragraph) {
    PdfContent& page = *content_;
    const PdfTextState& state = page.state().text;
    const float used = width_of(line, fonts_[static_cast<size_t>(state.font)], state.size, state);
    const auto blanks = std::count(line.begin(), line.end(), ' ');
    // A line without blanks, or a horizontal scaling of 0, would make the division for the extra
    // space one by zero. In "justify" mode the last line of a paragraph keeps its natural width;
    // "fulljustify" stretches it as well.
    const bool spreads = blanks > 0 && (mode == "fulljustify" || (mode == "justify" && !last_of_paragraph)) &&
                         state.horiz_scaling != 0;
    float x = left;
    if (mode == "right") x = left + width - used;
    if (mode == "center") x = left + (width - used) / 2;
    start_line_at(page, x, baseline);
    if (spreads) {
        // Tw is scaled horizontally by the reader, so the gap is divided by the scaling as well.
        // For 20 units left over, 4 blanks and scaling 50, extra is 20 / (4 * 0.5) = 10, of which
        // 5 show at each blank.
        const float extra = (width - used) / (static_cast<float>(blanks) * state.horiz_scaling / 100.0F);
        page.op({state.word_spacing + extra}, "Tw");
    }
    show_at_current(line);
    // Tw stays in force until it is changed, so without this the next text would keep the widened
    // blanks. The text state itself was never altered and still holds the value to go back to.
    if (spreads) page.op({state.word_spacing}, "Tw");
}

// Text state that the page's operators carry, and the values that only the kit keeps.
void PdfDocument::text_value(std::string_view key, float value) {
    static constexpr std::pair<std::string_view, std::string_view> operators[] = {{"charspacing", "Tc"},
                                                                                  {"wordspacing", "Tw"},
                                                                                  {"horizscaling", "Tz"},
                                                                                  {"textrise", "Ts"},
                                                                                  {"textrendering", "Tr"}};
    // This comes before the test for a content, so a bad rendering mode is refused even where the
    // value would be dropped.
    if (key == "textrendering" && (value != std::floor(value) || value < 0 || value > 7)) {
        pdf_fatal("Illegal value " + pdf_number(value) + " for textrendering");
    }
    if (!content_) return;  // each page starts from the defaults
    PdfContent& page = content(key);
    PdfTextState& state = page.state().text;
    // Leading has no operator here: it lives only in the text state, where continue_text and
    // show_boxed read it.
    if (key == "leading") return void(state.leading = value);
    if (key == "charspacing") state.char_spacing = value;
    if (key == "wordspacing") state.word_spacing = value;
    if (key == "horizscaling") state.horiz_scaling = value;
    if (key == "textrise") state.rise = value;
    if (key == "textrendering") state.rendering = static_cast<int>(value);
    // The value goes into the state for measuring and into the stream for the reader; both have to
    // change together or computed widths drift from what is drawn.
    for (const auto& [name, op] : operators) {
        if (name == key) page.op({value}, op);
    }
}

void PdfDocument::set_value(std::string_view key, float value) {
    guarded([&] {
        if (scope_ == Scope::closed) wrong_scope("set_value");
        // Checking here covers every key, and lets the messages further on format the value with
        // pdf_number without throwing a different error.
        require_finite({value});
        static constexpr std::string_view text_keys[] = {"leading",      "charspacing", "wordspacing",
                                                         "horizscaling", "textrise",    "textrendering"};
        if (std::find(std::begin(text_keys), std::end(text_keys), key) != std::end(text_keys)) {
            text_value(key, value);
        } else if (key == "duration") {
            duration_ = value;
        } else if (key == "compress") {
            if (value != std::floor(value) || value < 0 || value > 9)
                pdf_fatal("Illegal value " + pdf_number(value) + " for compress");
            compression_ = static_cast<int>(value);
        } else {
            // An unknown key draws a warning and changes nothing.
            warn("Unknown parameter '" + std::string(key) + "'");
        }
    });
}

float PdfDocument::get_value(std::string_view key, float modifier) {
    return guarded(
        [&]() -> float {
            // With no current content the text keys report the defaults of a new text state.
            const PdfTextState text = content_ ? content_->state().text : PdfTextState();
            if (key == "font") return static_cast<float>(text.font);
            if (key == "fontsize") return text.size;
            // An unset leading is reported as the font size, the same value that continue_text and
            // show_boxed use.
            if (key == "leading") return text.leading.value_or(text.size);
            if (key == "charspacing") return text.char_spacing;
            if (key == "wordspacing") return text.word_spacing;
            if (key == "horizscaling") return text.horiz_scaling;
            if (key == "textrise") return text.rise;
            if (key == "textrendering") return static_cast<float>(text.rendering);
            if (key == "duration") return duration_;
            if (key == "compress") return static_cast<float>(compression_);
            if (key == "imagewidth" || key == "imageheight" || key == "resx" || key == "resy") {
                // For the image keys the modifier is an image handle, and for the font measures
                // below a font handle; the other keys ignore it.
                const XObject& image = xobject(handle_of(modifier));
                if (key == "imagewidth") return image.width;
                if (key == "imageheight") return image.height;
                return key == "resx" ? image.resx : image.resy;
            }
            if (key == "capheight" || key == "ascender" || key == "descender") {
                const PdfFontMetrics& metrics =
                    *fonts_[static_cast<size_t>(font_index(handle_of(modifier)))].metrics;
                const int units = key == "capheight"  ? metrics.cap_height
                                  : key == "ascender" ? metrics.ascender
                                                      : metrics.descender;
                // Metrics are in thousandths of the font size, so 718 units come back as 0.718, to
                // be multiplied by a size.
                return static_cast<float>(units) / 1000.0F;
            }
            warn("Unknown parameter '" + std::string(key) + "'");
            return 0.0F;
        },
        0.0F);
}

}  // namespace kiv
