// Cutting, repeating and reversing strings.
#pragma once

#include <span>
#include <string_view>

namespace kiv {

// Writes a pattern over and over; the last copy may be cut short. Only no room at all can do with no pattern.
void fill_with_pattern(std::span<char> room, std::string_view pattern);

}  // namespace kiv
