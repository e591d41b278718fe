#include "ext/standard/strings/escapes.h"

#include "engine/module/call.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "main/slashes.h"

namespace kiv {
namespace {

// The letters of the control bytes from '\a' to '\r'.
constexpr std::string_view control_letters = "abtnvfr";

constexpr EscapeTable metacharacters = [] {
    EscapeTable table;
    for (const char& byte : std::string_view(".\\+*?[^]$()")) table.set(byte, {"\\", {&byte, 1}});
    return table;
}();

void append_c_escape(String& text, char byte) {
    text += '\\';
    if (byte >= ' ' && byte <= '~') {
        text += byte;
    } else if (byte >= '\a' && byte <= '\r') {
        text += control_letters[byte - '\a'];
    } else {
        for (const int shift : {6, 3, 0}) text += static_cast<char>('0' + (code_of(byte) >> shift & 7));
    }
}

// Takes at most `most` digits off the front.
char take_byte_code(std::string_view& text, int base, size_t most) {
    int code = 0;
    for (; most > 0 && !text.empty() && ascii::digit_value(text.front()) < base; --most) {
        code = code * base + ascii::digit_value(text.front());
        text.remove_prefix(1);
    }
    return static_cast<char>(code);
}

// Takes what follows a backslash off the front.
char take_c_escape(std::string_view& text) {
    if (text.empty()) return '\\';
    const char first = text.front();
    if (ascii::digit_value(first) < 8) return take_byte_code(text, 8, 3);
    text.remove_prefix(1);
    if (first == 'x' && !text.empty() && ascii::is_hex_digit(text.front()))
        return take_byte_code(text, 16, 2);
    const size_t control = control_letters.find(first);
    return control == std::string_view::npos ? first : static_cast<char>('\a' + control);
}

// Copies a text but for each `mark`, after which `decode(result, rest)` takes what it likes off the rest.
template <class Decode>
String decode_after_marks(std::string_view text, char mark, Decode decode) {
    String result;
    result.reserve(text.size());
    for (size_t plain = 0; (plain = text.find(mark)) != std::string_view::npos;) {
        result += text.substr(0, plain);
        text.remove_prefix(plain + 1);
        decode(result, text);
    }
    result += text;
    return result;
}

String kiv_strip_c_slashes(std::string_view text) {
    return decode_after_marks(text, '\\',
                              [](String& result, std::string_view& rest) { result += take_c_escape(rest); });
}

int kiv_hex_digit_value(char byte) {
    return ascii::is_hex_digit(byte) ? ascii::digit_value(byte) : 255;
}

// Blanks and then a line end, or the end of the text.
std::optional<size_t> soft_break_length(std::string_view text) {
    const size_t blanks = text.find_first_not_of(" \t");
    if (blanks == std::string_view::npos) return text.size();
    if (text.substr(blanks).starts_with("\r\n")) return blanks + 2;
    if (text[blanks] == '\r' || text[blanks] == '\n') return blanks + 1;
    return std::nullopt;
}

// Only the first digit of a code is checked.
void decode_quoted_byte(String& result, std::string_view& rest) {
    if (rest.size() >= 2 && ascii::is_hex_digit(rest[0])) {
        result += static_cast<char>(16 * kiv_hex_digit_value(rest[0]) + kiv_hex_digit_value(rest[1]));
        rest.remove_prefix(2);
    } else if (const std::optional<size_t> length = soft_break_length(rest)) {
        rest.remove_prefix(*length);
    } else {
        result += '=';
    }
}

}  // namespace

String kiv_add_c_slashes(const String& text, const String& list) {
    const ByteSet escaped = kiv_char_mask(list);
    String result;
    size_t copied = 0;
    for (size_t at = 0; (at = escaped.find_member(text, copied)) < text.size(); copied = at + 1) {
        result += text.view().substr(copied, at - copied);
        append_c_escape(result, text[at]);
    }
    if (copied == 0) return text;
    result += text.view().substr(copied);
    return result;
}

void fn_addslashes(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_add_slashes(call.string(0)));
}

void fn_stripslashes(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_strip_slashes(call.string(0)));
}

void fn_addcslashes(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    const String list = call.string(1);
    call.returns(text.empty() ? text : kiv_add_c_slashes(text, list));
}

void fn_stripcslashes(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_strip_c_slashes(call.string(0)));
}

void fn_quotemeta(Call& call) {
    if (!call.expect_args(1)) return;
    const String text = call.string(0);
    call.returns(text.empty() ? Value(false) : Value(metacharacters.apply(text)));
}

void fn_quoted_printable_decode(Call& call) {
    if (call.expect_args(1))
        call.returns(decode_after_marks(call.string(0).up_to_nul(), '=', decode_quoted_byte));
}

}  // namespace kiv
