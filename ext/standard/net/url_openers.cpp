// The registration of the URL openers, and the one for the standard streams.
#include "ext/standard/net/url_openers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/ascii.h"
#include "main/core_settings.h"
#include "main/files/file_stream.h"

namespace kiv {
namespace {

// Any two characters will do for the slashes.
std::optional<int> standard_descriptor(std::string_view url) {
    const std::string_view name = url.substr(std::min(url.size(), std::string_view("kiv://").size()));
    if (ascii::equal_nocase(name, "stdin")) return STDIN_FILENO;
    if (ascii::equal_nocase(name, "stdout")) return STDOUT_FILENO;
    if (ascii::equal_nocase(name, "stderr")) return STDERR_FILENO;
    return std::nullopt;
}

bool allows_access(int descriptor, int flags) {
    const int access = fcntl(descriptor, F_GETFL) & O_ACCMODE;
    return access == O_RDWR || access == (flags & O_ACCMODE);
}

}  // namespace

OpenedStream kiv_stdio_url_open(std::string_view url, std::string_view mode, OpenOptions /*options*/) {
    const std::optional<int> original = standard_descriptor(url);
    const std::optional<int> flags = open_flags_of_mode(mode);
    if (!original || !flags) return OpenedStream::failure(EINVAL);
    Descriptor duplicate(fcntl(*original, F_DUPFD_CLOEXEC, 0));
    if (!duplicate) return OpenedStream::failure(errno);
    if (!allows_access(duplicate.get(), *flags)) return OpenedStream::failure(EINVAL);
    return {std::make_shared<FileStream>(std::move(duplicate), *flags)};
}

Status kiv_url_openers_startup() {
    if (!core_settings->allow_url_fopen) return Status::ok;
    const bool registered = kiv_url_wrapper_register("http", kiv_http_url_open) == Status::ok &&
                            kiv_url_wrapper_register("ftp", kiv_ftp_url_open) == Status::ok &&
                            kiv_url_wrapper_register("kiv", kiv_stdio_url_open) == Status::ok;
    return registered ? Status::ok : Status::failed;
}

}  // namespace kiv
