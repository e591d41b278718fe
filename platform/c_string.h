// Byte strings as the C library sees them.
#pragma once

#include <string_view>

namespace kiv {

constexpr std::string_view up_to_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// A C library would see only what comes before the NUL, and so another name, statement or login than the one
// given: a text that holds one is refused before it gets there.
constexpr bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace kiv
