// Uniquely named files that only their owner can read.
#include "main/files/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kiv {

std::optional<TemporaryFile> kiv_temporary_file_create_in(const Path& directory, std::string_view prefix) {
    if (directory.empty() || Path(prefix).refused()) {
        errno = ENOENT;
        return std::nullopt;
    }
    std::string path(directory.view());
    path.append(path.ends_with('/') ? "" : "/").append(prefix).append("XXXXXX");
    Descriptor descriptor(mkostemp(path.data(), O_CLOEXEC));
    if (!descriptor) return std::nullopt;
    return TemporaryFile{std::move(descriptor), std::move(path)};
}

std::vector<Path> temporary_directories(const Path& directory) {
    const char* const from_environment = std::getenv("TMPDIR");
    std::vector<Path> places;
    for (const char* place : {directory.c_str(), from_environment, ".", "/tmp"}) {
        if (place != nullptr && *place != '\0') places.emplace_back(place);
    }
    return places;
}

std::optional<TemporaryFile> kiv_temporary_file_open(const Path& directory, std::string_view prefix) {
    for (const Path& place : temporary_directories(directory)) {
        if (auto file = kiv_temporary_file_create_in(place, prefix)) return file;
    }
    return std::nullopt;
}

Descriptor open_anonymous_file() {
    std::optional<TemporaryFile> file = kiv_temporary_file_create_in(Path(P_tmpdir), "tmp.");
    if (!file) return {};
    unlink(file->path.c_str());
    return std::move(file->descriptor);
}

}  // namespace kiv
