// Which files a script may touch under safe_mode and open_basedir.
#pragma once

#include <optional>

#include "platform/path_resolver.h"

namespace kiv {

// What must belong to the script's owner in safe mode.
enum class OwnerCheck {
    existing_file,      // the file, which must exist, or its directory
    missing_allowed,    // the same, but a missing file passes after a warning
    file_or_directory,  // the file or its directory
    directory_only,
    file_only,
    none,
};

constexpr OwnerCheck owner_check_of_mode(std::string_view open_mode) {
    return open_mode.starts_with('r') ? OwnerCheck::existing_file : OwnerCheck::file_or_directory;
}

// The owner check and then the base-directory check, as far as they are in force. Gives the name to hand to
// the system, which is the very one that was checked, or none after a warning, with errno set. A name with a
// NUL comes back as it is, so that the operation fails on it with its usual message.
std::optional<Path> kiv_admit_path(const Path& name, OwnerCheck check,
                                   LastComponent last = LastComponent::followed);

// Opens what kiv_admit_path gave, close-on-exec and creating with 0666.
Descriptor kiv_open_admitted(const Path& admitted, int flags);

bool kiv_access_is_restricted();

// True in safe mode for a file below `safe_mode_include_dir`, which may be included whoever owns it.
bool kiv_safe_mode_include_dir_match(const ResolvedPath& file);

// kiv_admit_path in two steps, for a caller that needs the resolved name to choose the check.
std::optional<ResolvedPath> kiv_resolve_for_checks(const Path& name,
                                                   LastComponent last = LastComponent::followed);
bool kiv_passes_checks(const Path& name, const ResolvedPath& resolved, OwnerCheck check);

// The checks one by one. Each passes when it is not in force, and warns when it refuses; a name with a NUL is
// always refused, silently and with ENOENT.
bool kiv_safe_mode_owner_check(const Path& name, OwnerCheck check,
                               LastComponent last = LastComponent::followed);
bool kiv_basedir_check(const Path& name, LastComponent last = LastComponent::followed);

}  // namespace kiv
