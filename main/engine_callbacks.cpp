#include "main/engine_callbacks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/compiler/kept_code.h"
#include "engine/core/bailout.h"
#include "main/config/config_table.h"
#include "main/core_settings.h"
#include "main/errors/error_report.h"
#include "main/files/file_stream.h"
#include "main/files/open.h"
#include "main/output/output.h"
#include "main/request/working_directory.h"
#include "main/ticks.h"
#include "main/uploads/uploaded_files.h"

namespace kiv {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    constexpr std::int64_t per_second = 1'000'000'000;
    return std::int64_t{time.tv_sec} * per_second + time.tv_nsec;
}

// Only a local regular file has one: a URL or a device can give other bytes each time.
std::optional<FileIdentity> identity_of(const OpenedStream& file) {
    struct stat status {};
    if (file.opened_path.empty() || fstat(file.descriptor(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{.device = status.st_dev,
                        .inode = status.st_ino,
                        .size = static_cast<std::uint64_t>(status.st_size),
                        .modified_ns = nanoseconds(status.st_mtim),
                        .changed_ns = nanoseconds(status.st_ctim)};
}

String read_polled(Stream& stream) {
    String source = stream.read_rest();
    vorn_poll_interrupt();  // the server's time-out may have cut the text short
    return source;
}

// A local file stays a bare descriptor, since kept code may make its text needless; a stream of its own is
// made only to read it.
std::optional<FileHandle> kiv_engine_open_file(const Path& name) {
    OpenedStream file = kiv_open_with_wrappers(
        name, "rb", {.use_include_path = true, .wants_opened_path = true, .bare_local_file = true});
    if (!file) return std::nullopt;
    const std::optional<FileIdentity> identity = identity_of(file);
    if (file.stream) {
        return FileHandle(name.view(), std::move(file.opened_path), identity, Descriptor(),
                          [stream = file.stream](Descriptor) { return read_polled(*stream); });
    }
    const size_t size = identity ? identity->size : 0;
    return FileHandle(name.view(), std::move(file.opened_path), identity, std::move(file.file),
                      [size](Descriptor local) {
                          FileStream stream(std::move(local), O_RDONLY, size);
                          return read_polled(stream);
                      });
}

void kiv_engine_message(HostMessage message, const char* file_name) {
    const String name = kiv_url_mask_password(file_name);
    const char* include_path = core_settings->include_path.c_str();
    switch (message) {
        case HostMessage::failed_include_open:
            return vorn_report_error(Level::warning, "Failed opening '%s' for inclusion (include_path='%s')",
                                     name.c_str(), include_path);
        case HostMessage::failed_require_open:
            vorn_compile_error("Failed opening required '%s' (include_path='%s')", name.c_str(),
                               include_path);
        case HostMessage::failed_highlight_open:
            return vorn_report_error(Level::warning, "Failed opening '%s' for highlighting", name.c_str());
    }
}

// The kept file goes first, so that whatever the process opens next gets the number that it would have had.
void settle_process() {
    vorn_kept_code_close_file();
    kiv_settle_directory();
}

}  // namespace

UtilityFunctions kiv_engine_callbacks() {
    return {
        .error = kiv_error_report,
        .wants_error = kiv_error_has_effect,
        .write = kiv_output_write,
        .open_file = kiv_engine_open_file,
        .message = kiv_engine_message,
        .config_value = kiv_config_lookup_string,
        .tick = kiv_tick_run_all,
        .settle_process = settle_process,
        .before_exit = kiv_upload_files_delete,
    };
}

}  // namespace kiv
