// Byte strings as the C library sees them.
#pragma once

#include <string_view>

namespace kiv {

constexpr std::string_view up_to_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace kiv
