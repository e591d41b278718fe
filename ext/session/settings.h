// The directives of the session module, and the record that they write.
#pragma once

#include <string>

#include "engine/core/types.h"
#include "engine/core/unit_state.h"

namespace kiv {

struct ModuleEntry;
struct SaveHandler;
struct Serializer;

struct SessionSettings {
    std::string session_name;
    bool auto_start = false;

    // Storage. A name that nothing is registered under selects null.
    const SaveHandler* save_handler = nullptr;
    const Serializer* serializer = nullptr;
    std::string save_path;
    Long gc_probability = 0;  // percent
    Long gc_maxlifetime = 0;  // seconds

    // The identifier and its ways to the client
    std::string entropy_file;
    Long entropy_length = 0;
    std::string referer_check;
    bool use_trans_sid = false;
    bool use_cookies = false;
    Long cookie_lifetime = 0;  // seconds; 0 until the browser is closed
    std::string cookie_path;
    std::string cookie_domain;
    bool cookie_secure = false;

    // Caching of the page
    std::string cache_limiter;
    Long cache_expire = 0;  // minutes
};

inline constinit ProcessLocal<SessionSettings> session_settings;

Status kiv_session_register_directives(const ModuleEntry& module);

}  // namespace kiv
