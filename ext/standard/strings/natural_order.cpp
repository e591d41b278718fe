#include "ext/standard/strings/natural_order.h"

#include "engine/module/call.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/localized.h"

namespace kiv {
namespace {

// Reads NULs at and past the end.
struct Cursor {
    std::string_view text;
    size_t position = 0;

    bool at_end() const { return position >= text.size(); }
    char peek() const { return at_end() ? '\0' : text[position]; }

    std::string_view take_while(bool (*wanted)(char)) {
        const size_t start = position;
        while (wanted(peek())) ++position;
        return text.substr(start, position - start);
    }
};

template <class Number>
Long three_way(Number a, Number b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// A leading zero makes both runs the digits of a fraction.
Long compare_digit_runs(std::string_view a, std::string_view b) {
    if (a.front() != '0' && b.front() != '0' && a.size() != b.size()) return three_way(a.size(), b.size());
    return three_way(a.compare(b), 0);
}

void compare_naturally(Call& call, bool fold_case) {
    if (!call.expect_args(2)) return;
    const String first = call.string(0);
    call.returns(kiv_natural_compare(first, call.string(1), fold_case));
}

}  // namespace

Long kiv_natural_compare(std::string_view first, std::string_view second, bool fold_case) {
    if (first.empty() || second.empty()) return static_cast<Long>(std::ssize(first) - std::ssize(second));

    // Bytes compare as signed, so those above 127 come before all others.
    const auto rank = [&](char byte) {
        return static_cast<signed char>(fold_case ? localized::to_upper(byte) : byte);
    };
    Cursor a{first};
    Cursor b{second};
    for (; !a.at_end() && !b.at_end(); ++a.position, ++b.position) {
        a.take_while(localized::is_space);
        b.take_while(localized::is_space);
        if (ascii::is_digit(a.peek()) && ascii::is_digit(b.peek())) {
            const Long order =
                compare_digit_runs(a.take_while(ascii::is_digit), b.take_while(ascii::is_digit));
            if (order != 0) return order;
        }
        if (const Long order = three_way(rank(a.peek()), rank(b.peek())); order != 0) return order;
    }
    return three_way(!a.at_end(), !b.at_end());
}

void fn_strnatcmp(Call& call) {
    compare_naturally(call, false);
}

void fn_strnatcasecmp(Call& call) {
    compare_naturally(call, true);
}

}  // namespace kiv
