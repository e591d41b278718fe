// Cutting a text at delimiter bytes.
#pragma once

#include <algorithm>
#include <string_view>

namespace kiv {

// Calls `visit(std::string_view)` for each run of bytes that are not among `delimiters`; no token is empty.
template <class Visit>
void for_each_token(std::string_view text, std::string_view delimiters, Visit visit) {
    for (size_t start = 0; start < text.size();) {
        const size_t found = delimiters.size() == 1 ? text.find(delimiters.front(), start)
                                                    : text.find_first_of(delimiters, start);
        const size_t end = std::min(found, text.size());
        if (end > start) visit(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace kiv
