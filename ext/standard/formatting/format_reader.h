// Reading the conversions of a format, for printing and scanning alike.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/core/ascii.h"
#include "engine/core/sizes.h"

namespace kiv {

class FormatReader {
public:
    explicit FormatReader(std::string_view format) : rest_(format) {}

    bool at_end() const { return rest_.empty(); }
    std::string_view rest() const { return rest_; }

    // Both give a NUL at the end.
    char peek() const { return at_end() ? '\0' : rest_.front(); }

    char take() {
        const char byte = peek();
        take(1);
        return byte;
    }

    std::string_view take(size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    bool skip(char wanted) {
        if (peek() != wanted) return false;
        take(1);
        return true;
    }

    // Decimal digits, if any. A number above max_size stays above it.
    std::optional<size_t> take_number() {
        if (!ascii::is_digit(peek())) return std::nullopt;
        size_t number = 0;
        while (ascii::is_digit(peek())) number = std::min(number * 10 + (take() - '0'), max_size + 1);
        return number;
    }

    // The number of "2$". Digits without the dollar sign are left where they are.
    std::optional<size_t> take_position() {
        FormatReader ahead = *this;
        const std::optional<size_t> position = ahead.take_number();
        if (!position || !ahead.skip('$')) return std::nullopt;
        *this = ahead;
        return position;
    }

private:
    std::string_view rest_;
};

}  // namespace kiv
