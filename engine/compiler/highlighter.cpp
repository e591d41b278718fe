#include "engine/compiler/highlighter.h"

#include "engine/compiler/grammar.h"
#include "engine/compiler/scanner.h"
#include "engine/value/display_html.h"

namespace kiv {
namespace {

// Colours are told apart by their role: two roles with one text still get separate tags.
using Color = const String HighlightColors::*;

constexpr Color html_color = &HighlightColors::html;

Color color_of(const Token& token, bool is_in_string) {
    switch (token.code) {
        case T_INLINE_HTML: return html_color;
        case T_COMMENT: return &HighlightColors::comment;
        case T_OPEN_TAG:
        case T_OPEN_TAG_WITH_ECHO:
        case T_CLOSE_TAG: return &HighlightColors::default_color;
        case T_CONSTANT_ENCAPSED_STRING:
        case '"': return &HighlightColors::string;
        default:
            if (!token.has_value) return &HighlightColors::keyword;
            return is_in_string ? &HighlightColors::string : &HighlightColors::default_color;
    }
}

// Only a space between two other bytes of the same token is left for the browser to break at.
void append_escaped(String& html, std::string_view text) {
    const auto is_word_gap = [&](size_t at) {
        return at > 0 && at + 1 < text.size() && text[at - 1] != ' ' && text[at + 1] != ' ';
    };
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == ' ') {
            html += is_word_gap(at) ? " " : "&nbsp;";
        } else if (const char* escape = display_html_of(text[at])) {
            html += escape;
        } else {
            html += text[at];
        }
    }
}

String font_tag(const String& color) {
    return String::format("<font color=\"%s\">", color.c_str());
}

// The html colour is that of the outermost tag, so it needs none of its own.
String change_of_color(Color from, Color to, const HighlightColors& colors) {
    if (from == to) return {};
    return String::concat(
        {from != html_color ? "</font>" : "", to != html_color ? font_tag(colors.*to) : ""});
}

}  // namespace

Status vorn_highlight_source_file(const String& file_name, const HighlightColors& colors) {
    std::optional<FileHandle> file = host.open_file(Path(file_name));
    if (!file) {
        host.message(HostMessage::failed_highlight_open, file_name.c_str());
        return Status::failed;
    }
    vorn_highlight_source_string(file->source(), colors);
    return Status::ok;
}

// Each token is written before the next is scanned, so that the scanner's warnings stand in their places.
void vorn_highlight_source_string(const String& source, const HighlightColors& colors) {
    Scanner scanner(source, "", SC_HTML);
    Color current = html_color;
    bool is_in_string = false;
    host.write(String::concat({"<code>", font_tag(colors.html), "\n"}));
    for (Token token; (token = scanner.scan_token()).code != Token::end_of_input;) {
        if (token.code == '"') is_in_string = !is_in_string;
        const Color next = token.code == T_WHITESPACE ? current : color_of(token, is_in_string);
        String html = change_of_color(std::exchange(current, next), next, colors);
        append_escaped(html, scanner.text());
        host.write(html);
    }
    if (current != html_color) host.write("</font>\n");
    host.write("</font>\n</code>");
}

}  // namespace kiv
