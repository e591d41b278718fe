// The one canonical form of a file name, on which every access check relies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/path.h"

namespace kiv {

// unlink, rename, rmdir and lstat act on a symbolic link itself.
enum class LastComponent { followed, unfollowed };

struct ResolvedPath {
    // Absolute, and free of links, "." and "..". From the first missing component on it is worked out by
    // text.
    std::string text;

    // What to hand to the system. It is `text`, unless the system would refuse the original name
    // ("missing/../x", "file/"): then it is a name that is refused in the same way.
    Path system_name;
};

// Walks the name as the kernel does, from the current directory. The empty name is that directory. Fails with
// errno set for a NUL (ENOENT), too many links (ELOOP) and a name beyond PATH_MAX (ENAMETOOLONG).
std::optional<ResolvedPath> kiv_cwd_resolve(const Path& name, LastComponent last = LastComponent::followed);

// The resolved text alone.
std::optional<std::string> kiv_expand_path(const Path& name);

// The same, but every failure is EINVAL.
std::optional<std::string> kiv_full_path_name(const Path& name);

// open(2), close-on-exec, creating with 0666.
Descriptor open_path(const Path& name, int flags);

// The same for a resolved name: fails with ELOOP rather than follow a link that has appeared in it since.
Descriptor open_resolved_path(const Path& name, int flags);

// open_path that also gives the resolved text, at no extra cost for a name without links.
Descriptor open_and_resolve_path(const Path& name, int flags, std::string& resolved);

std::optional<std::string> current_directory();

// The text before the last '/', or "/" when that is the first byte. Empty when there is no '/'.
std::string_view directory_part(std::string_view name);

}  // namespace kiv
