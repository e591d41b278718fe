/*
 * Converts texts to and from percent-encoding, in two flavours that differ only in the blank: one
 * writes it as '+', the other as "%20". The four public functions just pick the flavour for one
 * shared encoder and one shared decoder. The encoder computes the exact size first, while the
 * decoder allocates for the longest case and cuts the result.
 */
#include "main/url_coding.h"

#include <algorithm>

#include "engine/core/ascii.h"

namespace kiv {
namespace {

enum class Blank { as_plus, escaped };

constexpr size_t escape_length = 3;

// Everything else is escaped, '~' and '/' included.
constexpr bool needs_escape(char c, Blank blank) {
    return !(ascii::is_alnum(c) || c == '-' || c == '.' || c == '_' || (c == ' ' && blank == Blank::as_plus));
}

String encoded(std::string_view text, Blank blank) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    const auto escapes =
        static_cast<size_t>(std::ranges::count_if(text, [=](char c) { return needs_escape(c, blank); }));
    // An escape adds two bytes to the one it replaces. "a b/c" with a plus for the blank has one
    // escape, so 5 + 1 * 2 = 7 bytes: "a+b%2Fc".
    String result = String::uninitialized(checked_size(escapes, escape_length - 1, text.size()));
    char* out = result.writable().data();
    for (const char c : text) {
        if (needs_escape(c, blank)) {
            // A plain char may be negative, which would give a bad index into the digits.
            const auto byte = static_cast<unsigned char>(c);
            *out++ = '%';
            *out++ = digits[byte / 16];
            *out++ = digits[byte % 16];
        } else {
            *out++ = c == ' ' ? '+' : c;
        }
    }
    return result;
}

// Most names and values hold nothing to decode, which the C library finds out many bytes at a time.
String decoded(std::string_view text, Blank blank) {
    if (text.find('%') == std::string_view::npos &&
        (blank == Blank::escaped || text.find('+') == std::string_view::npos))
        return text;
    String result = String::uninitialized(text.size());
    const std::span<char> bytes = result.writable();
    size_t length = 0;
    for (size_t i = 0; i < text.size();) {
        // The length is tested first, so neither digit is read past the end. A '%' without two hex
        // digits stays as it is: "%41%2" gives "A%2", where 4 * 16 + 1 = 65 is 'A'.
        if (text[i] == '%' && text.size() - i >= escape_length && ascii::is_hex_digit(text[i + 1]) &&
            ascii::is_hex_digit(text[i + 2])) {
            bytes[length++] =
                static_cast<char>(ascii::digit_value(text[i + 1]) * 16 + ascii::digit_value(text[i + 2]));
            // Decoded bytes are not looked at again, so "%2541" gives "%41" and not "A".
            i += escape_length;
        } else {
            bytes[length++] = text[i] == '+' && blank == Blank::as_plus ? ' ' : text[i];
            ++i;
        }
    }
    result.truncate(length);
    return result;
}

}  // namespace

String kiv_url_encode(std::string_view text) {
    return encoded(text, Blank::as_plus);
}

String kiv_raw_url_encode(std::string_view text) {
    return encoded(text, Blank::escaped);
}

String kiv_url_decode(std::string_view text) {
    return decoded(text, Blank::as_plus);
}

String kiv_raw_url_decode(std::string_view text) {
    return decoded(text, Blank::escaped);
}

}  // namespace kiv
