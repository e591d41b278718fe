// Strict parsing of a call's arguments by a type-spec, which the compiler checks against the variables.
//
//     String text;
//     Long width = 75;
//     if (vorn_parse_args(call, "s|l", text, width) != Status::ok) return;
//
//   l  Long          d  double         b  bool          s  String or Path
//   a  ArrayRef or ValueRef            o  ValueRef      O  InstanceOf          z  ValueRef
//   r  ValueRef, or Resource<T>, which is also looked up; if that fails the function's result is false
//   |  the rest is optional; the variables of missing arguments keep their values
//   /  after a letter: separate the argument first
//   !  after a letter: null is accepted and leaves the variable alone
//
// Any variable may be a std::optional of its type, to tell whether it was given.
#pragma once

#include <array>
#include <type_traits>

#include "engine/module/call.h"

namespace kiv {

// An object of the class or of one derived from it.
struct InstanceOf {
    const ClassEntry& required;
    ValueRef object;
};

namespace arguments {

struct Rule {
    char letter = '\0';
    bool separates = false;
    bool accepts_null = false;
};

// The letters that can fill a variable of each type.
template <class T>
constexpr std::string_view letters_for{};
template <>
inline constexpr std::string_view letters_for<Long> = "l";
template <>
inline constexpr std::string_view letters_for<double> = "d";
template <>
inline constexpr std::string_view letters_for<bool> = "b";
template <>
inline constexpr std::string_view letters_for<String> = "s";
template <>
inline constexpr std::string_view letters_for<Path> = "s";
template <>
inline constexpr std::string_view letters_for<ArrayRef> = "a";
template <>
inline constexpr std::string_view letters_for<ValueRef> = "aorz";
template <>
inline constexpr std::string_view letters_for<InstanceOf> = "O";
template <class T>
inline constexpr std::string_view letters_for<Resource<T>> = "r";
template <class T>
inline constexpr std::string_view letters_for<std::optional<T>> = letters_for<T>;

// Not constexpr and never defined: reaching it stops the compilation.
void type_spec_does_not_match_the_variables();

template <class... Variables>
struct Spec {
    std::array<Rule, sizeof...(Variables)> rules{};
    size_t required = sizeof...(Variables);

    consteval Spec(const char* text) {
        const std::array<std::string_view, sizeof...(Variables)> allowed{letters_for<Variables>...};
        size_t count = 0;
        for (const char letter : std::string_view(text)) {
            if (letter == '|') {
                required = count;
            } else if (letter == '/') {
                rules.at(count - 1).separates = true;
            } else if (letter == '!') {
                rules.at(count - 1).accepts_null = true;
            } else if (allowed.at(count).find(letter) != std::string_view::npos) {
                rules[count++].letter = letter;
            } else {
                type_spec_does_not_match_the_variables();
            }
        }
        if (count != rules.size()) type_spec_does_not_match_the_variables();
    }
};

// Each fills its variable, or returns the name of the type that it wanted.
const char* take(Call& call, size_t position, char letter, Long& variable);
const char* take(Call& call, size_t position, char letter, double& variable);
const char* take(Call& call, size_t position, char letter, bool& variable);
const char* take(Call& call, size_t position, char letter, String& variable);
const char* take(Call& call, size_t position, char letter, Path& variable);
const char* take(Call& call, size_t position, char letter, ArrayRef& variable);
const char* take(Call& call, size_t position, char letter, ValueRef& variable);
const char* take(Call& call, size_t position, char letter, InstanceOf& variable);

template <class T>
const char* take(Call& call, size_t position, char /*letter*/, Resource<T>& /*variable*/) {
    return call[position].is_resource() ? nullptr : "resource";
}

template <class T>
const char* take(Call& call, size_t position, char letter, std::optional<T>& variable) {
    return take(call, position, letter, variable.emplace());
}

// Resources are looked up only when all arguments have passed.
template <class T>
bool look_up(Call& /*call*/, size_t /*position*/, Rule /*rule*/, T& /*variable*/) {
    return true;
}

template <class T>
bool look_up(Call& call, size_t position, Rule rule, Resource<T>& variable) {
    if (!call.has(position) || (rule.accepts_null && call[position].is_null())) return true;
    variable = call.resource<T>(position);
    if (!variable) call.returns(false);
    return static_cast<bool>(variable);
}

void report_count(const Call& call, size_t least, size_t most);
void report_type(const Call& call, size_t position, const char* wanted);

template <class T>
bool parse_one(Call& call, size_t position, Rule rule, bool quiet, T& variable) {
    if (!call.has(position) || (rule.accepts_null && call[position].is_null())) return true;
    if (rule.separates) call.writable(position);
    const char* wanted = take(call, position, rule.letter, variable);
    if (wanted != nullptr && !quiet) report_type(call, position, wanted);
    return wanted == nullptr;
}

}  // namespace arguments

enum class ParseFlags { none, quiet };

template <class... Variables>
[[nodiscard]] Status vorn_parse_args_flags(ParseFlags flags, Call& call,
                                           arguments::Spec<std::type_identity_t<Variables>...> spec,
                                           Variables&... variables) {
    const bool quiet = flags == ParseFlags::quiet;
    if (call.count() < spec.required || call.count() > sizeof...(Variables)) {
        if (!quiet) arguments::report_count(call, spec.required, sizeof...(Variables));
        return Status::failed;
    }
    const bool parsed = [&]<size_t... position>(std::index_sequence<position...>) {
        return (arguments::parse_one(call, position, spec.rules[position], quiet, variables) && ...) &&
               (arguments::look_up(call, position, spec.rules[position], variables) && ...);
    }
    (std::index_sequence_for<Variables...>());
    return parsed ? Status::ok : Status::failed;
}

template <class... Variables>
[[nodiscard]] Status vorn_parse_args(Call& call, arguments::Spec<std::type_identity_t<Variables>...> spec,
                                     Variables&... variables) {
    return vorn_parse_args_flags<Variables...>(ParseFlags::none, call, spec, variables...);
}

}  // namespace kiv
