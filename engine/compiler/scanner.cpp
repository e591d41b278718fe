// What the scanner does once a pattern has matched, and the token stream that the parser sees.
#include "engine/compiler/scanner.h"

#include "engine/compiler/grammar.h"
#include "engine/core/host.h"
#include "engine/value/number_text.h"

namespace kiv {
namespace {

// Each piece of inline text is a statement, with its own line number and tick.
constexpr int max_inline_units = 400;

struct Escape {
    char byte;
    size_t length;  // not counting the backslash
};

Escape number_escape(std::string_view text, size_t start, size_t max_digits, int base) {
    int number = 0;
    size_t end = start;
    for (; end < std::min(text.size(), start + max_digits) && ascii::digit_value(text[end]) < base; ++end) {
        number = number * base + ascii::digit_value(text[end]);
    }
    return {static_cast<char>(number), end};
}

// The escapes that every double-quoted string has. `text` is what follows the backslash.
std::optional<Escape> common_escape(std::string_view text) {
    const char first = text.front();
    if (first == 'n') return Escape{'\n', 1};
    if (first == 'r') return Escape{'\r', 1};
    if (first == 't') return Escape{'\t', 1};
    if (first == '$' || first == '\\') return Escape{first, 1};
    if (ascii::digit_value(first) < 8) return number_escape(text, 0, 3, 8);
    if (first == 'x' && text.size() > 1 && ascii::is_hex_digit(text[1])) return number_escape(text, 1, 2, 16);
    return std::nullopt;
}

std::optional<Escape> constant_string_escape(std::string_view text, char quote) {
    if (text.front() == quote || text.front() == '\\') return Escape{text.front(), 1};
    return quote == '"' ? common_escape(text) : std::nullopt;
}

// The name at the start of `text`, which ends in an optional ";" and a line end.
std::string_view heredoc_label(std::string_view text) {
    return text.substr(0, text.find_first_of(";\r\n"));
}

}  // namespace

String unquote_constant_string(std::string_view quoted) {
    std::string_view rest = quoted.substr(1, quoted.size() - 2);
    if (rest.find('\\') == std::string_view::npos) return rest;
    String text;
    text.reserve(rest.size());
    for (size_t backslash = 0; (backslash = rest.find('\\')) != std::string_view::npos;) {
        text += rest.substr(0, backslash);
        rest.remove_prefix(backslash + 1);
        const Escape escape = constant_string_escape(rest, quoted.front()).value_or(Escape{'\\', 0});
        text += escape.byte;
        rest.remove_prefix(escape.length);
    }
    text += rest;
    return text;
}

Scanner::Scanner(String source, const char* file_name, StartCondition condition)
    : source_(std::move(source)),
      start_(source_.begin()),
      cursor_(start_),
      limit_(source_.end()),
      location_{file_name, 1},
      condition_(condition) {}

Token Scanner::scan_token() {
    for (;;) {
        start_ = cursor_;
        const Token token = scan_in_condition();
        if (token.code != scan_again) return token;
    }
}

Token Scanner::scan_in_condition() {
    switch (condition_) {
        case SC_HTML: return scan_html();
        case SC_SCRIPT: return scan_script();
        case SC_SINGLE_QUOTES: return scan_single_quoted();
        case SC_HEREDOC: return scan_heredoc();
        case SC_PROPERTY_NAME: return scan_property_name();
        case SC_VARIABLE_NAME: return scan_variable_name();
        default: return scan_interpolated();
    }
}

int Scanner::next_parser_token(ParserValue& value) {
    if (std::exchange(owes_semicolon_, false)) return ';';
    if (std::exchange(owes_line_, false)) ++location_.line;
    for (;;) {
        const Token token = scan_token();
        switch (token.code) {
            case T_COMMENT:
            case T_OPEN_TAG:
            case T_WHITESPACE: continue;
            case T_OPEN_TAG_WITH_ECHO: return T_ECHO;
            case T_CLOSE_TAG:
                // The statement that the tag ends still belongs to the tag's line.
                owes_line_ = text().back() == '\n';
                return ';';
            case T_END_HEREDOC:
                owes_semicolon_ = text().find(';') != std::string_view::npos;
                return T_END_HEREDOC;
            default: value = token.value; return token.code;
        }
    }
}

// The first unit has matched. A unit is a byte other than "<", or a "<" and a byte with which no tag goes on.
Token Scanner::inline_text() {
    constexpr std::string_view may_start_tag = "?%sS<";
    const char* end = cursor_;
    for (int units = 1; units < max_inline_units && end != limit_; ++units, ++end) {
        if (*end != '<') continue;
        if (end + 1 == limit_ || may_start_tag.find(end[1]) != std::string_view::npos) break;
        ++end;
    }
    cursor_ = end;
    return with_lines(T_INLINE_HTML);
}

Token Scanner::open_tag_if(bool is_enabled, int code) {
    if (!is_enabled) return with_value(T_INLINE_HTML, text());
    enter(SC_SCRIPT);
    return {code};
}

Token Scanner::line_comment() {
    const auto closes_code = [](const char* at) {
        return (at[0] == '?' || (at[0] == '%' && engine_settings.asp_tags)) && at[1] == '>';
    };
    const char* end = cursor_;
    while (end != limit_ && *end != '\n' && *end != '\r' && !closes_code(end)) ++end;
    if (*end == '\r') ++end;
    if (*end == '\n') ++end;
    cursor_ = end;
    count_final_line_end();
    return {T_COMMENT};
}

Token Scanner::block_comment() {
    constexpr std::string_view closer = "*/";
    const size_t length = std::string_view(cursor_, limit_).find(closer);
    if (length == std::string_view::npos) {
        cursor_ = limit_;
        vorn_report_error(Level::compile_warning, "Unterminated comment starting line %d", location_.line);
        return {};
    }
    cursor_ += length + closer.size();
    return with_lines(T_COMMENT);
}

// A leading zero means octal, as far as the digits allow. What overflows is read again, as a decimal.
Token Scanner::decimal_number() {
    const Reading<Long> number = read_long(text(), 0);
    if (number.overflowed) return with_value(T_DNUMBER, read_double(text()).value);
    return with_value(T_LNUMBER, number.value);
}

Token Scanner::hexadecimal_number() {
    const Reading<std::uint32_t> number = read_unsigned(text(), 16);
    if (number.overflowed) {
        vorn_report_error(Level::notice, "Hex number is too big: %s", String(text()).c_str());
        return with_value(T_LNUMBER, long_max);
    }
    if (!fits_long(number.value)) return with_value(T_DNUMBER, static_cast<double>(number.value));
    return with_value(T_LNUMBER, static_cast<Long>(number.value));
}

Token Scanner::begin_heredoc() {
    heredoc_labels_.push_back(heredoc_label(text().substr(text().find_first_not_of("< \t"))));
    ++location_.line;
    enter(SC_HEREDOC);
    return {T_START_HEREDOC};
}

// A line that holds nothing but a name and perhaps a ";".
Token Scanner::heredoc_line() {
    ++location_.line;
    if (heredoc_label(text()) != heredoc_labels_.back()) return with_value(T_STRING, text());
    heredoc_labels_.pop_back();
    enter(SC_SCRIPT);
    return with_value(T_END_HEREDOC, text());
}

Token Scanner::quote_in_string() {
    if (!is_closing_quote(*start_)) return with_value(T_ENCAPSED_AND_WHITESPACE, text());
    enter(SC_SCRIPT);
    return {*start_};
}

// "\{" and "\X41" are escapes only here, not in a constant string.
Token Scanner::escape_in_string() {
    const std::string_view escaped = text().substr(1);
    const char first = escaped.front();
    if (first == '{' || is_closing_quote(first)) return with_value(T_CHARACTER, first);
    const std::optional<Escape> escape =
        first == 'X' && escaped.size() > 1 ? number_escape(escaped, 1, 2, 16) : common_escape(escaped);
    return escape ? with_value(T_CHARACTER, escape->byte) : with_value(T_BAD_CHARACTER, text());
}

Token Scanner::unexpected_byte() {
    vorn_report_error(Level::compile_warning, "Unexpected character in input:  '%c' (ASCII=%d) state=%d",
                      *start_, *start_, condition_);
    return {scan_again};
}

Token Scanner::with_lines(int code) {
    count_line_ends();
    return with_value(code, text());
}

void Scanner::pop() {
    if (saved_conditions_.empty()) return;
    condition_ = saved_conditions_.back();
    saved_conditions_.pop_back();
}

// A carriage return that is the token's last byte does not count.
void Scanner::count_line_ends() {
    Long lines = 0;
    for (const char* at = start_; at != cursor_; ++at) {
        if (*at == '\n' || (*at == '\r' && at + 1 != cursor_ && at[1] != '\n')) ++lines;
    }
    location_.line += lines;
}

void Scanner::count_final_line_end() {
    if (text().back() == '\n' || text().back() == '\r') ++location_.line;
}

bool Scanner::is_closing_quote(char byte) const {
    return (condition_ == SC_DOUBLE_QUOTES && byte == '"') || (condition_ == SC_BACK_QUOTES && byte == '`');
}

}  // namespace kiv
