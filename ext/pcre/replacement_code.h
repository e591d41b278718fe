// Under the modifier "e" a replacement is an expression, into which text from the subject is spliced.
#pragma once

#include <string>
#include <vector>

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
        here_document = '<',
        line_comment = '#',
        block_comment = '*',
    };

    struct HereDocument {
        std::string label;
        size_t opening_line_end;  // the position of the line end after the label
    };

    Context context() const { return open_.empty() ? code : static_cast<Context>(open_.back()); }
    bool interpolates() const {
        return context() == double_quotes || context() == back_quotes || context() == here_document;
    }
    void follow_code(char before, char c, size_t position);
    void follow_literal(char before, char c);
    void follow_here_document(char before, char c, size_t position);
    void enter(char opened);
    void leave();

    String text_;
    std::string open_;
    std::vector<HereDocument> here_documents_;  // the open ones, innermost last
    char previous_ = '\0';                      // NUL when the last byte cannot be the first of a pair
};

}  // namespace kiv
