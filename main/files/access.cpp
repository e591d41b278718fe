// Which files a script may touch under safe_mode and open_basedir.
#include "main/files/access.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/core/errors.h"
#include "main/core_settings.h"
#include "main/files/path_list.h"
#include "main/files/script_owner.h"
#include "main/server_api/request_state.h"
#include "main/uploads/uploaded_files.h"

namespace kiv {
namespace {

// A warning can run script code, so errno is set after it.
bool refuse(int error) {
    errno = error;
    return false;
}

// A caller may pass errno itself: it is read before the warning is raised, so the original reason
// survives whatever the warning runs.
bool refuse_inaccessible(const Path& name, int error = ENOENT) {
    vorn_report_error(Level::warning, "Unable to access %s", name.shown());
    return refuse(error);
}

bool refuse_foreign(const char* name, const struct stat& status) {
    const ScriptStatus script = kiv_script_stat_cache();
    if (core_settings->safe_mode_gid) {
        vorn_report_error(
            Level::warning,
            "SAFE MODE Restriction in effect.  The script whose uid/gid is %ld/%ld is not allowed "
            "to access %s owned by uid/gid %ld/%ld",
            script.uid, script.gid, name, long{status.st_uid}, long{status.st_gid});
    } else {
        vorn_report_error(Level::warning,
                          "SAFE MODE Restriction in effect.  The script whose uid is %ld is not allowed to "
                          "access %s owned by uid %ld",
                          script.uid, name, long{status.st_uid});
    }
    return refuse(EPERM);
}

bool refuse_outside_base(int error = EPERM) {
    vorn_report_error(Level::warning, "open_basedir restriction in effect. File is in wrong directory");
    return refuse(error);
}

// A resolved name is a link only where the link itself is meant.
std::optional<struct stat> status_of(const std::string& resolved) {
    struct stat status {};
    if (lstat(resolved.c_str(), &status) != 0) return std::nullopt;
    return status;
}

// The group counts only with safe_mode_gid on; otherwise a file of the same group but another user
// is foreign.
bool belongs_to_script_owner(const struct stat& status) {
    const ScriptStatus script = kiv_script_stat_cache();
    return status.st_uid == script.uid || (core_settings->safe_mode_gid && status.st_gid == script.gid);
}

bool checks_owner(OwnerCheck check) {
    return core_settings->safe_mode && check != OwnerCheck::none;
}

// Looks at the file first and at its directory second. Under existing_file, a foreign file passes
// if its directory belongs to the script's owner, while a missing file is refused without a look
// at the directory. Under file_or_directory a missing file is judged by its directory, which is
// what creating a file needs.
bool passes_owner_check(const Path& name, const std::string& resolved, OwnerCheck check) {
    if (!checks_owner(check)) return true;
    const std::optional<struct stat> file =
        check == OwnerCheck::directory_only ? std::nullopt : status_of(resolved);
    if (file && belongs_to_script_owner(*file)) return true;
    if (file && check == OwnerCheck::file_only) return refuse_foreign(name.shown(), *file);
    if (!file && (check == OwnerCheck::existing_file || check == OwnerCheck::missing_allowed)) {
        refuse_inaccessible(name);
        // missing_allowed passes at once after its warning, and the directory's owner is not
        // asked.
        return check == OwnerCheck::missing_allowed;
    }

    const std::string directory_name(directory_part(resolved));
    const std::optional<struct stat> directory = status_of(directory_name);
    if (!directory) return refuse_inaccessible(name);
    // An uploaded file passes whoever owns it, except under file_only. It is looked up by the name
    // the script gave, not by the resolved one.
    if (check != OwnerCheck::file_only &&
        (belongs_to_script_owner(*directory) || kiv_is_uploaded_file(name.view()))) {
        return true;
    }
    // The warning names the file if there is one, else the directory whose owner was the obstacle.
    return file ? refuse_foreign(name.shown(), *file) : refuse_foreign(directory_name.c_str(), *directory);
}

// An entry with a closing '/' admits a directory and what is in it. Any other is a plain prefix: "/web"
// admits "/webx" too.
bool entry_admits(const Path& entry, std::string_view resolved) {
    const std::optional<std::string> prefix = kiv_expand_path(entry);
    if (!prefix || !resolved.starts_with(*prefix)) return false;
    // The root needs its own case: in "/a" the character after the prefix "/" is 'a', so the test
    // below would refuse everything under it.
    if (!entry.view().ends_with('/') || *prefix == "/") return true;
    // For the entry "/web/" with the prefix "/web", this admits "/web" and "/web/a" but not
    // "/webx". The size is compared first, so the index stays within the name.
    return resolved.size() == prefix->size() || resolved[prefix->size()] == '/';
}

// A relative entry starts from the script's directory, because the script can change the current one.
bool kiv_basedir_entry_allows(const Path& entry, std::string_view resolved) {
    if (entry.view().starts_with('/')) return entry_admits(entry, resolved);
    const std::string_view script = request_state->info.translated_path;
    // With the script "/web/app/index", the entry "lib/" becomes "/web/app/lib/". A script name
    // without a '/' leaves the entry as it is, because rfind gives npos and npos + 1 is 0.
    std::string anchored(script.substr(0, script.rfind('/') + 1));
    // "." becomes "./" so that it counts as a directory and not as a plain prefix; otherwise
    // "/web/app" would also admit "/web/apple".
    anchored += entry.view() == "." ? "./" : entry.view();
    return entry_admits(Path(anchored), resolved);
}

bool passes_basedir_check(std::string_view resolved) {
    if (core_settings->open_basedir.empty()) return true;
    const auto allows = [&](const Path& entry) { return kiv_basedir_entry_allows(entry, resolved); };
    // One admitting entry is enough. The warning is raised only after all entries have failed,
    // because || evaluates its right side last.
    return std::ranges::any_of(path_list_entries(core_settings->open_basedir), allows) ||
           refuse_outside_base();
}

}  // namespace

bool kiv_access_is_restricted() {
    return core_settings->safe_mode || !core_settings->open_basedir.empty();
}

bool kiv_safe_mode_include_dir_match(const ResolvedPath& file) {
    const auto admits = [&](const Path& entry) {
        // Relative entries are skipped here, unlike those of open_basedir, which are anchored at
        // the script's directory.
        return entry.view().starts_with('/') && entry_admits(entry, file.text);
    };
    return core_settings->safe_mode &&
           std::ranges::any_of(path_list_entries(core_settings->safe_mode_include_dir), admits);
}

// A name that cannot be resolved cannot be checked, so it is refused. The warning is that of safe
// mode if it is on, else that of open_basedir. A name with a NUL gives none without a warning, and
// the caller has to deal with it.
std::optional<ResolvedPath> kiv_resolve_for_checks(const Path& name, LastComponent last) {
    std::optional<ResolvedPath> resolved = kiv_cwd_resolve(name, last);
    if (resolved || name.refused()) return resolved;
    if (core_settings->safe_mode) {
        refuse_inaccessible(name, errno);
    } else {
        refuse_outside_base(errno);
    }
    return std::nullopt;
}

bool kiv_passes_checks(const Path& name, const ResolvedPath& resolved, OwnerCheck check) {
    // The base directory is checked even when the owner check is `none`. If the owner check
    // refuses, the second check is skipped and raises no further warning.
    return passes_owner_check(name, resolved.text, check) && passes_basedir_check(resolved.text);
}

std::optional<Path> kiv_admit_path(const Path& name, OwnerCheck check, LastComponent last) {
    if (name.refused() || !kiv_access_is_restricted()) return name;
    std::optional<ResolvedPath> resolved = kiv_resolve_for_checks(name, last);
    if (!resolved || !kiv_passes_checks(name, *resolved, check)) return std::nullopt;
    // From here on the caller must use this name and not its own, which could lead elsewhere by
    // the time it is used.
    return std::move(resolved->system_name);
}

Descriptor kiv_open_admitted(const Path& admitted, int flags) {
    return kiv_access_is_restricted() ? open_resolved_path(admitted, flags) : open_path(admitted, flags);
}

bool kiv_safe_mode_owner_check(const Path& name, OwnerCheck check, LastComponent last) {
    if (name.refused()) return refuse(ENOENT);
    if (!checks_owner(check)) return true;
    // Safe mode is on at this point, so a failed resolution gives the safe mode warning.
    const std::optional<ResolvedPath> resolved = kiv_resolve_for_checks(name, last);
    return resolved && passes_owner_check(name, resolved->text, check);
}

bool kiv_basedir_check(const Path& name, LastComponent last) {
    if (name.refused()) return refuse(ENOENT);
    if (core_settings->open_basedir.empty()) return true;
    // Resolves directly and not through kiv_resolve_for_checks, so that a failure is reported as a
    // base-directory refusal even while safe mode is on.
    const std::optional<ResolvedPath> resolved = kiv_cwd_resolve(name, last);
    return resolved ? passes_basedir_check(resolved->text) : refuse_outside_base(errno);
}

}  // namespace kiv
