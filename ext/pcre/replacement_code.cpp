// Just enough of the language's scanner to know which literal, if any, the end of the code lies in.
#include "ext/pcre/replacement_code.h"

namespace kiv {

void ReplacementCode::append_source(std::string_view source) {
    text_ += source;
    for (const char c : source) {
        const char before = std::exchange(previous_, c);
        if (context() == code) {
            follow_code(before, c);
        } else if (context() == line_comment) {
            if (c == '\n' || c == '\r') leave();
        } else if (context() == block_comment) {
            if (before == '*' && c == '/') leave();
        } else {
            follow_literal(before, c);
        }
    }
}

// Always with backslashes: the other form of quoting means nothing to the scanner. Between double quotes a
// brace could pair with a dollar sign of the script's own, and only its octal code escapes it.
void ReplacementCode::append_quoted(std::string_view data) {
    const bool interpolates = context() == double_quotes;
    for (const char c : data) {
        if (c == '\0') {
            text_ += "\\0";
        } else if (c == '{' && interpolates) {
            text_ += "\\173";
        } else {
            if (c == '\'' || c == '"' || c == '\\' || (c == '$' && interpolates)) text_ += '\\';
            text_ += c;
        }
        previous_ = '\0';
    }
}

void ReplacementCode::follow_code(char before, char c) {
    if (c == code || c == single_quotes || c == double_quotes || c == back_quotes || c == line_comment) {
        enter(c);
    } else if (before == '/' && (c == '/' || c == '*')) {
        enter(c == '*' ? block_comment : line_comment);
    } else if (c == '}' && !open_.empty()) {
        leave();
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

void ReplacementCode::enter(char opened) {
    open_.push_back(opened);
    previous_ = '\0';
}

void ReplacementCode::leave() {
    open_.pop_back();
    previous_ = '\0';
}

}  // namespace kiv
