// The request being served: what the server says about it, and how far it has got.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "engine/core/types.h"
#include "engine/core/unit_state.h"

namespace kiv {

// The server owns the texts and keeps them until the request has ended. Absent ones are empty.
struct RequestInfo {
    std::string_view method;
    std::string_view query_string;
    std::string_view request_uri;
    std::string_view translated_path;   // the script's file
    std::optional<size_t> script_size;  // if the server has seen that it is a regular file
    std::string_view cookie_header;
    std::optional<std::string_view> content_type;  // needed for a POST alone, whose body is read by it
    Long content_length = 0;                       // saturated
    std::optional<std::string_view> auth_user;
    std::optional<std::string_view> auth_password;
    Long response_code = 200;  // until the script sets another

    bool header_only() const { return method == "HEAD"; }
    bool is_post() const { return method == "POST"; }
};

struct RequestState {
    RequestInfo info;

    // From the activation of the engine until its deactivation: the script's variables exist.
    bool active = false;

    // Until the script begins, errors are displayed only under `display_startup_errors`.
    bool during_request_startup = false;

    bool modules_activated = false;
    bool connection_aborted = false;
};

inline constinit RequestLocal<RequestState> request_state;

// The status of the script's file.
std::optional<struct stat> kiv_script_stat();

// A CGI variable of the request.
std::optional<std::string_view> kiv_server_getenv(std::string_view name);

}  // namespace kiv
