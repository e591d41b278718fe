// Cuts source text into tokens. The patterns are in scanner_rules.re, the token codes in grammar.y.
#pragma once

#include <vector>

#include "engine/compiler/parser_value.h"
#include "engine/core/errors.h"

namespace kiv {

struct Token {
    static constexpr int end_of_input = 0;

    int code = end_of_input;
    bool has_value = false;
    ParserValue value = {};
};

// The numbers show in the warning about an unexpected character.
enum StartCondition : std::uint8_t {
    SC_HTML,
    SC_SCRIPT,
    SC_DOUBLE_QUOTES,
    SC_SINGLE_QUOTES,
    SC_BACK_QUOTES,
    SC_HEREDOC,
    SC_PROPERTY_NAME,
    SC_VARIABLE_NAME,
};

// Scanning can report, and so run script code that scans other text with a Scanner of its own.
class Scanner {
public:
    Scanner(String source, const char* file_name, StartCondition condition);

    // Every token, white space, comments and tags included.
    Token scan_token();

    // The tokens as the grammar knows them.
    int next_parser_token(ParserValue& value);

    // Of the latest token.
    std::string_view text() const { return {start_, cursor_}; }

    const SourceLocation& location() const { return location_; }

private:
    // What a rule yields when it has only skipped something or changed the start condition.
    static constexpr int scan_again = -1;

    Token scan_in_condition();
    Token scan_html();
    Token scan_script();
    Token scan_interpolated();
    Token scan_heredoc();
    Token scan_single_quoted();
    Token scan_property_name();
    Token scan_variable_name();

    Token inline_text();
    Token open_tag_if(bool is_enabled, int code);
    Token line_comment();
    Token block_comment();
    Token decimal_number();
    Token hexadecimal_number();
    Token begin_heredoc();
    Token heredoc_line();
    Token quote_in_string();
    Token escape_in_string();
    Token unexpected_byte();

    static Token with_value(int code, ParserValue value) { return {code, true, value}; }
    Token with_lines(int code);

    void enter(StartCondition condition) { condition_ = condition; }
    void push(StartCondition condition) { saved_conditions_.push_back(std::exchange(condition_, condition)); }
    void pop();

    void keep_first(size_t length) { cursor_ = start_ + length; }
    void count_line_ends();
    void count_final_line_end();
    bool is_closing_quote(char byte) const;

    const String source_;
    const char* start_;
    const char* cursor_;
    const char* const limit_;  // holds a NUL
    SourceLocation location_;

    StartCondition condition_;
    std::vector<StartCondition> saved_conditions_;

    // One for each SC_HEREDOC that is active or saved.
    std::vector<std::string_view> heredoc_labels_;

    // What the parser is owed for the token before.
    bool owes_line_ = false;
    bool owes_semicolon_ = false;
};

// The value of a T_CONSTANT_ENCAPSED_STRING, given with its quotes.
String unquote_constant_string(std::string_view quoted);

}  // namespace kiv
