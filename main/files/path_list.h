// Lists of directories, as in include_path and open_basedir.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace kiv {

// The entries between the ';', without the empty ones. They are copies, as a warning can change the list.
inline std::vector<Path> path_list_entries(std::string_view list) {
    std::vector<Path> entries;
    while (!list.empty()) {
        const std::string_view entry = list.substr(0, list.find(';'));
        if (!entry.empty()) entries.emplace_back(entry);
        list.remove_prefix(std::min(entry.size() + 1, list.size()));
    }
    return entries;
}

}  // namespace kiv
