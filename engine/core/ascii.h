// Character classes and case folding that no locale can change.
#pragma once

#include <algorithm>
#include <string_view>

namespace kiv::ascii {

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

constexpr bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

constexpr bool is_alpha(char c) {
    return is_lower(c) || is_upper(c);
}

constexpr bool is_alnum(char c) {
    return is_alpha(c) || is_digit(c);
}

constexpr bool is_space(char c) {
    // The range holds tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char to_lower(char c) {
    return is_upper(c) ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr char to_upper(char c) {
    return is_lower(c) ? static_cast<char>(c - ('a' - 'A')) : c;
}

// One above the highest digit value, so that a test such as digit_value(c) < base refuses it for
// every base up to 36.
inline constexpr int not_a_digit = 36;

// 0 to 9 for the digits and 10 to 35 for the letters of either case.
constexpr int digit_value(char c) {
    // 'f' and 'F' both give 15; 'g' gives 16, which is_hex_digit refuses.
    return is_digit(c) ? c - '0' : is_alpha(c) ? to_lower(c) - 'a' + 10 : not_a_digit;
}

constexpr bool is_hex_digit(char c) {
    return digit_value(c) < 16;
}

constexpr bool equal_nocase(std::string_view a, std::string_view b) {
    // With both ends given, texts of different lengths are unequal and neither is read past its
    // end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return to_lower(x) == to_lower(y); });
}

constexpr bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix compares unequal.
    return equal_nocase(text.substr(0, prefix.size()), prefix);
}

}  // namespace kiv::ascii
