#include "ext/session/settings.h"

#include "engine/module/directives.h"
#include "ext/session/save_handler.h"
#include "ext/session/serializer.h"

namespace kiv {
namespace {

template <class Entry>
IniHandler selecting(const Entry*& field, const Entry* (*find)(std::string_view name)) {
    return [&field, find](IniValue name, IniStage) {
        field = find(name.value_or(""));
        return Status::ok;
    };
}

}  // namespace

Status kiv_session_register_directives(const ModuleEntry& module) {
    using enum IniAccess;
    SessionSettings& s = *session_settings;
    return vorn_register_ini_entries(
        &module,
        {
            {"session.save_path", "/tmp", all, vorn_ini_store_string(s.save_path)},
            {"session.name", "KIVSESSID", all, vorn_ini_store_string(s.session_name)},
            {"session.save_handler", "files", all, selecting(s.save_handler, kiv_session_find_save_handler)},
            {"session.auto_start", "0", all, vorn_ini_store_bool(s.auto_start), vorn_ini_show_on_off},
            {"session.gc_probability", "1", all, vorn_ini_store_int(s.gc_probability)},
            {"session.gc_maxlifetime", "1440", all, vorn_ini_store_int(s.gc_maxlifetime)},
            {"session.serialize_handler", "kiv", all, selecting(s.serializer, kiv_session_find_serializer)},
            {"session.cookie_lifetime", "0", all, vorn_ini_store_int(s.cookie_lifetime)},
            {"session.cookie_path", "/", all, vorn_ini_store_string(s.cookie_path)},
            {"session.cookie_domain", "", all, vorn_ini_store_string(s.cookie_domain)},
            {"session.cookie_secure", "", all, vorn_ini_store_bool(s.cookie_secure), vorn_ini_show_on_off},
            {"session.use_cookies", "1", all, vorn_ini_store_bool(s.use_cookies), vorn_ini_show_on_off},
            {"session.referer_check", "", all, vorn_ini_store_string(s.referer_check)},
            {"session.entropy_file", "", all, vorn_ini_store_string(s.entropy_file)},
            {"session.entropy_length", "0", all, vorn_ini_store_int(s.entropy_length)},
            {"session.cache_limiter", "nocache", all, vorn_ini_store_string(s.cache_limiter)},
            {"session.cache_expire", "180", all, vorn_ini_store_int(s.cache_expire)},
            {"session.use_trans_sid", "1", all, vorn_ini_store_bool(s.use_trans_sid)},
        });
}

}  // namespace kiv
