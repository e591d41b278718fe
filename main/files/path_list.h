// Lists of directories, as in include_path and open_basedir.
#pragma once

#include <vector>

#include "main/tokens.h"
#include "platform/path.h"

namespace kiv {

// The entries between the ';', without the empty ones. They are copies, as a warning can change the list.
inline std::vector<Path> path_list_entries(std::string_view list) {
    std::vector<Path> entries;
    for_each_token(list, ";", [&](std::string_view entry) { entries.emplace_back(entry); });
    return entries;
}

}  // namespace kiv
