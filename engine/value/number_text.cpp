#include "engine/value/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/ascii.h"
#include "engine/core/host.h"

namespace kiv {
namespace {

// A cursor that reads NULs past the end of the text.
struct Scan {
    std::string_view text;
    size_t position = 0;

    char peek(size_t ahead = 0) const {
        return position + ahead < text.size() ? text[position + ahead] : '\0';
    }

    size_t skip(bool (*wanted)(char)) {
        const size_t start = position;
        while (wanted(peek())) ++position;
        return position - start;
    }

    // True for a minus.
    bool skip_space_and_sign() {
        skip(ascii::is_space);
        const char sign = peek();
        if (sign == '-' || sign == '+') ++position;
        return sign == '-';
    }
};

struct Magnitude {
    std::int64_t value = 0;  // saturates above every 32-bit number
    size_t length = 0;
    bool negative = false;
};

Magnitude read_magnitude(std::string_view text, int base) {
    constexpr std::int64_t beyond_32_bits = std::int64_t{1} << 32;
    if (base < 0 || base == 1 || base > ascii::not_a_digit) return {};
    Scan scan{text};
    const bool negative = scan.skip_space_and_sign();
    if ((base == 0 || base == 16) && scan.peek() == '0' && ascii::to_lower(scan.peek(1)) == 'x' &&
        ascii::is_hex_digit(scan.peek(2))) {
        base = 16;
        scan.position += 2;
    }
    if (base == 0) base = scan.peek() == '0' ? 8 : 10;

    const size_t first_digit = scan.position;
    std::int64_t value = 0;
    for (; ascii::digit_value(scan.peek()) < base; ++scan.position) {
        value = std::min(value * base + ascii::digit_value(scan.peek()), beyond_32_bits);
    }
    return scan.position == first_digit ? Magnitude{} : Magnitude{value, scan.position, negative};
}

// Tells a number that is too large for a double from one that is too small, by where its first digit stands.
bool is_huge(std::string_view number) {
    const size_t exponent_mark = std::min(number.find_first_of("eE"), number.size());
    const size_t point = std::min(number.find('.'), exponent_mark);
    const std::int64_t exponent = read_long(number.substr(std::min(exponent_mark + 1, number.size()))).value;
    return exponent + static_cast<std::int64_t>(point - number.find_first_not_of("0.")) > 0;
}

template <size_t capacity, class... Arguments>
std::string_view print_into(std::array<char, capacity>& buffer, Arguments... arguments) {
    return {buffer.data(), std::to_chars(buffer.data(), buffer.data() + capacity, arguments...).ptr};
}

}  // namespace

Reading<Long> read_long(std::string_view text, int base) {
    const Magnitude magnitude = read_magnitude(text, base);
    const std::int64_t value = magnitude.negative ? -magnitude.value : magnitude.value;
    return {clamp_to_long(value), magnitude.length, !fits_long(value)};
}

Reading<std::uint32_t> read_unsigned(std::string_view text, int base) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    const Magnitude magnitude = read_magnitude(text, base);
    if (magnitude.value > largest) return {largest, magnitude.length, true};
    return {static_cast<std::uint32_t>(magnitude.negative ? -magnitude.value : magnitude.value),
            magnitude.length};
}

Reading<double> read_double(std::string_view text) {
    Scan scan{text};
    const bool negative = scan.skip_space_and_sign();
    if (!ascii::is_digit(scan.peek(scan.peek() == '.' ? 1 : 0))) return {};

    const char* start = text.data() + scan.position;
    double value = 0;
    const auto [end, error] = std::from_chars(start, text.data() + text.size(), value);
    const bool overflowed = error != std::errc();
    if (overflowed) value = is_huge({start, end}) ? HUGE_VAL : 0.0;
    return {negative ? -value : value, static_cast<size_t>(end - text.data()), overflowed};
}

Long vorn_parse_size(std::string_view text) {
    const char suffix = text.empty() ? '\0' : ascii::to_lower(text.back());
    const std::int64_t unit = suffix == 'k' ? 1 << 10 : suffix == 'm' ? 1 << 20 : 1;
    return clamp_to_long(read_long(text).value * unit);
}

String long_to_text(Long number) {
    std::array<char, 12> buffer;
    return print_into(buffer, number);
}

void append_decimal(String& text, std::int64_t number) {
    std::array<char, 20> buffer;
    text += print_into(buffer, number);
}

String double_to_text(double number, Long precision) {
    // No double has more significant digits than this, so a greater precision changes nothing.
    constexpr Long most_digits = 800;
    constexpr Long default_digits = 6;
    if (std::isnan(number)) return "NAN";
    if (std::isinf(number)) return number < 0 ? "-INF" : "INF";

    std::array<char, most_digits + 16> buffer;
    const Long digits = precision < 0 ? default_digits : std::clamp(precision, 1, most_digits);
    const std::string_view text = print_into(buffer, number, std::chars_format::general, digits);
    std::replace(buffer.begin(), buffer.begin() + text.size(), 'e', 'E');
    return text;
}

String double_to_text(double number) {
    return double_to_text(number, engine_settings.precision);
}

String double_to_fixed_text(double number, size_t decimals) {
    // Beyond this place the expansion of every double holds only zeros.
    constexpr size_t last_place = 1074;
    constexpr size_t longest_whole_part = 311;
    std::array<char, longest_whole_part + last_place> buffer;
    const size_t exact = std::min(decimals, last_place);
    String text = print_into(buffer, number, std::chars_format::fixed, static_cast<int>(exact));
    text.append(decimals - exact, '0');
    return text;
}

}  // namespace kiv
