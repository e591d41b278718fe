/*
 * Registers the directives of the session module and ties each to a field of one settings record,
 * from which other code of the module, such as the link rewriting, reads the current value. The
 * engine's stock handlers store plain strings, integers and booleans. The handlers built here
 * either look a name up and store the pointer found, or test a path set by a script before storing
 * it. A refused path returns before the assignment, so the field keeps its former value.
 */
#include "ext/session/settings.h"

#include "engine/module/directives.h"
#include "ext/session/save_handler.h"
#include "ext/session/serializer.h"
#include "main/files/directive_paths.h"

namespace kiv {
namespace {

template <class Entry>
IniHandler selecting(const Entry*& field, const Entry* (*find)(std::string_view name)) {
    // The capture refers to the settings field itself, not to this function's parameter, so the
    // handler may outlive the call but not the record.
    return [&field, find](IniValue name, IniStage) {
        // The lookup happens when a value is set and is not repeated, so the name has to be
        // registered by then. An unknown name still counts as success, and readers of the field
        // must expect null.
        field = find(name.value_or(""));
        return Status::ok;
    };
}

// A script may point the store only at a folder that it could write to itself. The store adds "/" and a
// file's name to the folder, so an empty one is the root.
IniHandler storing_save_path(std::string& field) {
    return [&field](IniValue value, IniStage stage) {
        const std::string_view path = value.value_or("");
        if (kiv_directive_value_is_trusted("session.save_path", value, stage)) {
            field = path;
            return Status::ok;
        }
        const std::string_view folder = files_save_path(path).folder;
        const std::optional<Path> admitted =
            kiv_admit_script_path(folder.empty() ? "/" : folder, OwnerCheck::file_or_directory);
        if (!admitted) return Status::failed;
        // The folder is the tail of the path, so the difference in length is the depth with its
        // separator: in "2;/tmp/s" the folder "/tmp/s" takes 6 of 8 characters and "2;" remains.
        std::string_view depth = path.substr(0, path.size() - folder.size());
        // Or a ';' in the name that was checked would be read as the end of a depth.
        if (depth.empty() && admitted->view().find(';') != std::string_view::npos) depth = "0;";
        // Stores the path that was admitted instead of the script's own text, so that the name
        // checked is also the name used later.
        field = std::string(depth).append(admitted->view());
        return Status::ok;
    };
}

// And new identifiers only at a file that it could read. The empty name is no file.
IniHandler storing_entropy_file(std::string& field) {
    return [&field](IniValue value, IniStage stage) {
        const std::string_view name = value.value_or("");
        // The empty name skips the check, which lets a script turn the file off again.
        if (name.empty() || kiv_directive_value_is_trusted("session.entropy_file", value, stage)) {
            field = name;
            return Status::ok;
        }
        const std::optional<Path> admitted = kiv_admit_script_path(name, OwnerCheck::existing_file);
        if (!admitted) return Status::failed;
        field = admitted->view();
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
            {"session.save_path", "/tmp", all, storing_save_path(s.save_path)},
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
            {"session.entropy_file", "", all, storing_entropy_file(s.entropy_file)},
            {"session.entropy_length", "0", all, vorn_ini_store_int(s.entropy_length)},
            {"session.cache_limiter", "nocache", all, vorn_ini_store_string(s.cache_limiter)},
            {"session.cache_expire", "180", all, vorn_ini_store_int(s.cache_expire)},
            {"session.use_trans_sid", "1", all, vorn_ini_store_bool(s.use_trans_sid)},
        });
}

}  // namespace kiv
