// Making, changing, renaming and removing files and directories by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "engine/module/parse_args.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/path_errors.h"
#include "ext/standard/files/status.h"
#include "main/core_settings.h"
#include "main/files/access.h"
#include "main/files/temporary_files.h"
#include "main/request/file_creation_mask.h"

namespace kiv {
namespace {

constexpr size_t longest_temporary_prefix = 63;

void fail_with_error(Call& call, int error) {
    call.fail("%s() failed (%s)", call.name(), error_text(error));
}

// Applies a system call to a directory entry, which is not followed if it is a link.
template <class SystemCall>
bool change_entry(Call& call, const Path& name, OwnerCheck check, SystemCall change) {
    const std::optional<Path> admitted = kiv_admit_path(name, check, LastComponent::unfollowed);
    const bool changed = admitted && change(admitted->c_str()) == 0;
    if (admitted && !changed) fail_with_error(call, path_error(name));
    call.returns(changed);
    return changed;
}

// The checks judge the file that would be made. A refusal ends the search; a mere failure does not.
std::optional<std::string> make_temporary_file(const Path& wanted_directory, std::string_view prefix) {
    for (const Path& directory : temporary_directories(wanted_directory)) {
        const Path name(String::concat({directory.view(), "/", prefix, "XXXXXX"}));
        if (!kiv_admit_path(name, OwnerCheck::directory_only, LastComponent::unfollowed)) break;
        if (const auto file = kiv_temporary_file_create_in(directory, prefix)) return file->path;
    }
    return std::nullopt;
}

}  // namespace

void fn_mkdir(Call& call) {
    Path name;
    Long mode = ACCESSPERMS;
    if (vorn_parse_args(call, "s|l", name, mode) != Status::ok) return;
    change_entry(call, name, OwnerCheck::directory_only, [&](const char* path) { return mkdir(path, mode); });
}

void fn_rmdir(Call& call) {
    if (call.expect_args(1)) change_entry(call, call.path(0), OwnerCheck::file_or_directory, rmdir);
}

void fn_unlink(Call& call) {
    if (!call.expect_args(1)) return;
    if (change_entry(call, call.path(0), OwnerCheck::file_or_directory, unlink)) kiv_stat_cache_clear();
}

void fn_rename(Call& call) {
    constexpr LastComponent unfollowed = LastComponent::unfollowed;
    if (!call.expect_args(2)) return;
    const Path old_name = call.path(0);
    const Path new_name = call.path(1);
    if (old_name.refused() || new_name.refused()) return fail_with_error(call, EINVAL);

    // Both owner checks come before either base-directory check.
    const bool owned = kiv_safe_mode_owner_check(old_name, OwnerCheck::file_or_directory, unfollowed) &&
                       kiv_safe_mode_owner_check(new_name, OwnerCheck::directory_only, unfollowed);
    const auto from = owned ? kiv_admit_path(old_name, OwnerCheck::none, unfollowed) : std::nullopt;
    if (!from) return call.returns(false);
    change_entry(call, new_name, OwnerCheck::none, [&](const char* to) { return rename(from->c_str(), to); });
}

void fn_chmod(Call& call) {
    if (!call.expect_args(2)) return;
    const Path name = call.path(0);
    const auto mode = static_cast<mode_t>(call.integer(1));
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::missing_allowed);
    if (!admitted) return call.returns(false);
    if (chmod(admitted->c_str(), core_settings->safe_mode ? mode & ACCESSPERMS : mode) != 0) {
        return call.fail("chmod failed: %s", path_error_text(name));
    }
    call.returns(true);
}

void fn_touch(Call& call) {
    if (!call.expect_args(1, 3)) return;
    const Long modified = call.integer_or(1, 0);
    const utimbuf times{.actime = call.integer_or(2, modified), .modtime = modified};
    const Path name = call.path(0);
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::file_or_directory);
    if (!admitted) return call.returns(false);
    if (access(admitted->c_str(), F_OK) != 0 && !kiv_open_admitted(*admitted, O_WRONLY | O_CREAT)) {
        return call.fail("unable to create file %s because %s", name.shown(), path_error_text(name));
    }
    if (utime(admitted->c_str(), call.has(1) ? &times : nullptr) != 0) {
        return call.fail("utime failed: %s", path_error_text(name));
    }
    call.returns(true);
}

// Neither of these two changes anything.
void fn_chown(Call& call) {
    call.returns(true);
}

void fn_chgrp(Call& call) {
    call.returns(false);
}

void fn_tempnam(Call& call) {
    if (!call.expect_args(2)) return;
    const Path directory = call.path(0);
    const Path prefix = call.path(1);
    if (directory.refused() || prefix.refused()) return call.returns(false);
    const std::string_view last_component = prefix.view().substr(prefix.view().rfind('/') + 1);
    call.returns_or_false(make_temporary_file(directory, last_component.substr(0, longest_temporary_prefix)));
}

void fn_umask(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const mode_t old_mask = file_creation_mask();
    if (call.has(0)) kiv_change_file_creation_mask(static_cast<mode_t>(call.integer(0)));
    call.returns(old_mask);
}

void fn_realpath(Call& call) {
    if (call.expect_args(1)) call.returns_or_false(kiv_full_path_name(call.path(0)));
}

}  // namespace kiv
