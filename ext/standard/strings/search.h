// Finding one text in another.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

inline constexpr size_t not_found = std::string_view::npos;

size_t find_long_needle(std::string_view text, std::string_view needle, size_t start);

// Like string_view::find, but in linear time. The needle must not be empty.
inline size_t kiv_memnstr(std::string_view text, std::string_view needle, size_t start = 0) {
    return needle.size() == 1 ? text.find(needle.front(), start) : find_long_needle(text, needle, start);
}

}  // namespace kiv
