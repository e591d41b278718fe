// Just enough of the language's scanner to know which literal, if any, the end of the code lies in.
#include "ext/pcre/replacement_code.h"

#include <array>
#include <optional>

#include "engine/core/ascii.h"

namespace kiv {
namespace {

constexpr std::string_view here_document_opener = "<<<";

bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

bool is_name_byte(char c) {
    return ascii::is_alnum(c) || c == '_' || static_cast<unsigned char>(c) >= 0x7f;
}

// The label of the here-document whose opening line ends with this text, if it does.
std::optional<std::string_view> opened_label(std::string_view text) {
    size_t start = text.size();
    while (start > 0 && is_name_byte(text[start - 1])) --start;
    const std::string_view label = text.substr(start);
    if (label.empty() || ascii::is_digit(label.front())) return std::nullopt;
    text = text.substr(0, start);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.ends_with(here_document_opener)) return std::nullopt;
    return label;
}

}  // namespace

void ReplacementCode::append_source(std::string_view source) {
    const size_t first = text_.size();
    text_ += source;
    for (size_t position = first; position < text_.size(); ++position) {
        const char c = text_[position];
        const char before = std::exchange(previous_, c);
        if (context() == code) {
            follow_code(before, c, position);
        } else if (context() == line_comment) {
            if (is_line_end(c)) leave();
        } else if (context() == block_comment) {
            if (before == '*' && c == '/') leave();
        } else if (context() == here_document) {
            follow_here_document(before, c, position);
        } else {
            follow_literal(before, c);
        }
    }
}

// Always with backslashes: the other form of quoting means nothing to the scanner. Where variables are
// replaced, a brace could pair with a dollar sign of the script's own, and only its octal code escapes it. In
// a here-document the text must neither start a line nor end one, lest it end the document. In a comment it
// would mean nothing, but could end the comment.
void ReplacementCode::append_quoted(std::string_view data) {
    if (context() == line_comment || context() == block_comment) return;
    const bool replaces_variables = interpolates();
    const bool is_in_here_document = context() == here_document;
    for (const char c : data) {
        if (c == '\0') {
            text_ += "\\0";
        } else if (c == '{' && replaces_variables) {
            text_ += "\\173";
        } else if (is_in_here_document && is_line_end(c)) {
            text_ += c == '\n' ? "\\n" : "\\r";
        } else if (is_in_here_document && text_.view().ends_with('\n') && is_name_byte(c)) {
            constexpr std::string_view digits = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            text_.append({std::array{'\\', 'x', digits[byte >> 4], digits[byte & 0xF]}.data(), 4});
        } else {
            if (c == '\'' || c == '"' || c == '\\' || (c == '$' && replaces_variables)) text_ += '\\';
            text_ += c;
        }
        previous_ = '\0';
    }
}

void ReplacementCode::follow_code(char before, char c, size_t position) {
    if (c == code || c == single_quotes || c == double_quotes || c == back_quotes || c == line_comment) {
        enter(c);
    } else if (before == '/' && (c == '/' || c == '*')) {
        enter(c == '*' ? block_comment : line_comment);
    } else if (c == '}' && !open_.empty()) {
        leave();
    } else if (is_line_end(c)) {
        const std::optional<std::string_view> label = opened_label(text_.view().substr(0, position));
        if (!label) return;
        here_documents_.push_back({std::string(*label), position});
        enter(here_document);
    }
}

void ReplacementCode::follow_literal(char before, char c) {
    const bool opens_expression = (before == '{' && c == '$') || (before == '$' && c == '{');
    if (before == '\\') {
        previous_ = '\0';
    } else if (c == context()) {
        leave();
    } else if (opens_expression && context() != single_quotes) {
        enter(code);
    }
}

// The document ends at a line of its own that holds just its label, perhaps with a semicolon.
void ReplacementCode::follow_here_document(char before, char c, size_t position) {
    if (!is_line_end(c)) {
        if (before == '\\') {
            previous_ = '\0';
        } else if ((before == '{' && c == '$') || (before == '$' && c == '{')) {
            enter(code);
        }
        return;
    }
    const std::string_view written = text_.view().substr(0, position);
    const size_t line_start = written.rfind('\n') + 1;
    if (line_start == 0 || line_start <= here_documents_.back().opening_line_end) return;
    std::string_view line = written.substr(line_start);
    if (line.ends_with(';')) line.remove_suffix(1);
    if (line == here_documents_.back().label) leave();
}

void ReplacementCode::enter(char opened) {
    open_.push_back(opened);
    previous_ = '\0';
}

void ReplacementCode::leave() {
    if (context() == here_document) here_documents_.pop_back();
    open_.pop_back();
    previous_ = '\0';
}

}  // namespace kiv
