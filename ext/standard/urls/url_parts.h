// Taking URLs apart.
#pragma once

#include <optional>

#include "engine/value/string.h"

namespace kiv {

struct UrlParts {
    std::optional<String> scheme;
    std::optional<String> user;
    std::optional<String> pass;
    std::optional<String> host;  // without the brackets of an address; absent in "http:///x"
    std::uint16_t port = 0;      // 0 when absent
    String path;                 // may be empty, but is never absent
    std::optional<String> query;
    std::optional<String> fragment;
};

// The URL ends at its first NUL.
std::optional<UrlParts> kiv_url_parse(std::string_view url);

}  // namespace kiv
