// Comparing the version strings of software.
#include "engine/module/parse_args.h"
#include "engine/value/number_text.h"
#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

// Stands for any number, and for a component that a version lacks.
constexpr std::string_view some_number = "#N#";

// In ascending order. Anything else, "rc" and "-dev" too, ranks below them all.
constexpr std::string_view special_forms[] = {"dev", "a", "b", "RC", some_number, "pl"};

enum Outcome { less = 1, equal = 2, greater = 4 };

Outcome compare(std::int64_t a, std::int64_t b) {
    return a < b ? less : a > b ? greater : equal;
}

struct Operator {
    std::string_view name;
    int true_for;
};

// The first of which the given name is a prefix is taken.
constexpr Operator operators[] = {
    {"<", less},
    {"lt", less},
    {"<=", less | equal},
    {"le", less | equal},
    {">", greater},
    {"gt", greater},
    {">=", greater | equal},
    {"ge", greater | equal},
    {"==", equal},
    {"eq", equal},
    {"!=", less | greater},
    {"<>", less | greater},
    {"ne", less | greater},
};

// Puts dots between the components: "1.0rc1" becomes "1.0.rc.1", and "1.0-dev" becomes "1.0.-dev".
String kiv_version_canonical(std::string_view version) {
    const auto is_numeric = [](char byte) { return ascii::is_digit(byte) || byte == '.'; };
    String result = version.substr(0, 1);
    for (const char byte : version.substr(1)) {
        const bool starts_component =
            is_numeric(byte) != is_numeric(result.back()) || byte == '-' || byte == '_' || byte == '+';
        if (starts_component && byte != '.' && result.back() != '.') result += '.';
        result += byte;
    }
    return result;
}

bool is_number(std::string_view component) {
    return !component.empty() && ascii::is_digit(component.front());
}

int kiv_version_special_rank(std::string_view component) {
    if (is_number(component)) component = some_number;
    for (int rank = 0; rank < std::ssize(special_forms); ++rank) {
        if (component.starts_with(special_forms[rank])) return rank;
    }
    return -1;
}

// The components still to be compared. After a final dot this is empty, which differs from there being none.
using Components = std::optional<std::string_view>;

std::string_view take_component(Components& rest) {
    const std::string_view text = rest.value_or(some_number);
    const size_t dot = text.find('.');
    rest = dot == std::string_view::npos ? Components() : text.substr(dot + 1);
    return text.substr(0, dot);
}

Outcome compare_components(std::string_view a, std::string_view b) {
    if (is_number(a) && is_number(b)) return compare(read_long(a).value, read_long(b).value);
    return compare(kiv_version_special_rank(a), kiv_version_special_rank(b));
}

Outcome kiv_version_compare(std::string_view first, std::string_view second) {
    if (first.empty() || second.empty()) return compare(std::ssize(first), std::ssize(second));
    const String canonical_first = kiv_version_canonical(first);
    const String canonical_second = kiv_version_canonical(second);
    Components a = canonical_first.view();
    Components b = canonical_second.view();
    while (a || b) {
        if (a == "") return b == "" ? equal : less;
        if (a && b == "") b.reset();
        if (!b && is_number(*a)) return greater;
        if (!a && is_number(*b)) return less;
        const Outcome order = compare_components(take_component(a), take_component(b));
        if (order != equal) return order;
    }
    return equal;
}

}  // namespace

void fn_version_compare(Call& call) {
    String first;
    String second;
    std::optional<String> operator_name;
    if (vorn_parse_args(call, "ss|s", first, second, operator_name) != Status::ok) return;
    const Outcome order = kiv_version_compare(first.up_to_nul(), second.up_to_nul());
    if (!operator_name) return call.returns(order == less ? -1 : order == greater ? 1 : 0);
    for (const Operator& candidate : operators) {
        if (candidate.name.starts_with(*operator_name))
            return call.returns((candidate.true_for & order) != 0);
    }
}

}  // namespace kiv
