#include "ext/standard/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "main/files/access.h"
#include "platform/descriptor.h"

namespace kiv {

WholeFile kiv_read_whole_file(const Path& name, std::uint64_t limit) {
    WholeFile input;
    if (name.refused()) return input;
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::existing_file);
    if (!admitted) return input;
    input.admitted = true;
    const Descriptor file = kiv_open_admitted(*admitted, O_RDONLY | O_NONBLOCK);
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0) {
        input.failure = std::strerror(errno);
        return input;
    }
    if (!S_ISREG(status.st_mode)) {
        input.failure = "Not a regular file";
        return input;
    }
    if (static_cast<std::uint64_t>(status.st_size) > limit) {
        input.failure = "File too large";
        return input;
    }
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read_some(file.get(), std::span(bytes).subspan(done));
        if (got < 0) {
            input.failure = std::strerror(errno);
            return input;
        }
        if (got == 0) break;  // the file shrank meanwhile
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    input.bytes = std::move(bytes);
    return input;
}

}  // namespace kiv
