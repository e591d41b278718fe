// A row of a module's function table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kiv {

class Call;

using Handler = void (*)(Call& call);

enum class Passing : std::uint8_t { by_value, by_reference, rest_by_reference };

// How each argument is passed. Those beyond the list go by value, unless it ends in rest_by_reference.
using ArgTypeInfo = std::span<const Passing>;

// `number` counts from 1.
constexpr bool takes_by_reference(ArgTypeInfo rules, std::size_t number) {
    if (rules.empty()) return false;
    if (number >= rules.size() && rules.back() == Passing::rest_by_reference) return true;
    return number <= rules.size() && rules[number - 1] == Passing::by_reference;
}

// by_reference<2, 3> passes the second and the third argument by reference. The numbers ascend.
template <std::size_t... numbers>
inline constexpr auto by_reference = [] {
    std::array<Passing, std::array{numbers...}.back()> rules{};
    ((rules[numbers - 1] = Passing::by_reference), ...);
    return rules;
}();

template <std::size_t number>
inline constexpr auto by_reference_from = [] {
    std::array<Passing, number> rules{};
    rules.back() = Passing::rest_by_reference;
    return rules;
}();

struct FunctionEntry {
    const char* name;  // in lower case
    Handler handler;
    ArgTypeInfo arg_types = {};
};

}  // namespace kiv
