// The openers of the URL schemes "http", "ftp" and "kiv".
#pragma once

#include "main/files/open.h"

namespace kiv {

// Registers all three, if allow_url_fopen is on.
Status kiv_url_openers_startup();

// The body of the answer to a GET, whatever the mode. Sets $http_response_header in the caller's scope.
OpenedStream kiv_http_url_open(std::string_view url, std::string_view mode, OpenOptions options);

// The data connection of a download, or of an upload to a name that is still free.
OpenedStream kiv_ftp_url_open(std::string_view url, std::string_view mode, OpenOptions options);

// A duplicate of the process's own standard input, output or error, none of which is the response.
OpenedStream kiv_stdio_url_open(std::string_view url, std::string_view mode, OpenOptions options);

// False for a text with which a request or command would end early, and another begin.
constexpr bool stays_on_one_line(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace kiv
