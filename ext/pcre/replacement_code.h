// Under the modifier "e" a replacement is an expression, into which text from the subject is spliced.
#pragma once

#include <string>

#include "engine/value/string.h"

namespace kiv {

// Follows the quoting of the script's own text, so that the subject's text stays data inside a literal.
class ReplacementCode {
public:
    void append_source(std::string_view source);
    void append_quoted(std::string_view data);

    const String& text() const { return text_; }

private:
    // Each is named by the byte that opens it.
    enum Context : char {
        code = '{',
        single_quotes = '\'',
        double_quotes = '"',
        back_quotes = '`',
        line_comment = '#',
        block_comment = '*',
    };

    Context context() const { return open_.empty() ? code : static_cast<Context>(open_.back()); }
    void follow_code(char before, char c);
    void follow_literal(char before, char c);
    void enter(char opened);
    void leave();

    String text_;
    std::string open_;
    char previous_ = '\0';  // NUL when the last byte cannot be the first of a pair
};

}  // namespace kiv
