/*
 * Remembers which file errors are logged to and appends one stamped line per message. The
 * directive's handler fills a record shared by the whole process: a configuration value goes in as
 * it stands, a script's value only after the access checks. The line writer reads that record for
 * each message and turns to the server's log when no file is named or it cannot be opened. The
 * activation step sends a per-directory value through the handler again, this time as if a script
 * had set it.
 */
#include "main/errors/error_log.h"

#include <fcntl.h>

#include <array>

#include "engine/core/host.h"
#include "engine/core/unit_state.h"
#include "main/files/directive_paths.h"
#include "main/server_api/server_module.h"
#include "platform/c_string.h"
#include "platform/clock.h"

namespace kiv {
namespace {

constexpr std::string_view directive_name = "error_log";

struct LogFile {
    Path path;
    bool checked = false;        // it came from a script, and has passed the access checks
    bool set_by_server = false;  // for this request
};

ProcessLocal<LogFile> log_file;

// The file is opened for each line, so that the server's processes can share it.
Descriptor open_log_file() {
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT;
    if (log_file->path.empty()) return {};
    vorn_settle_process();  // the name may be relative
    return log_file->checked ? kiv_open_admitted(log_file->path, flags) : open_path(log_file->path, flags);
}

std::string time_stamp() {
    // If the local time cannot be had, a zeroed tm is formatted instead, so the message is still
    // logged.
    const std::tm parts = kiv_local_time_parts(time_of_day().seconds).value_or(std::tm{});
    std::array<char, 128> text;
    return std::string(format_time_parts(text, "[%d-%b-%Y %H:%M:%S] ", parts));
}

}  // namespace

void kiv_log_error_line(std::string_view message) {
    message = up_to_nul(message);
    if (const Descriptor file = open_log_file()) {
        write_all(file.get(), time_stamp().append(message).append("\n"));
    } else {
        server_module->log(message);
    }
}

Status kiv_error_log_on_change(IniValue value, IniStage stage) {
    const std::string_view name = value.value_or("");
    if (name.empty() || kiv_directive_value_is_trusted(directive_name, value, stage)) {
        *log_file = {.path = Path(name), .set_by_server = stage == IniStage::activate};
        return Status::ok;
    }
    std::optional<Path> admitted = kiv_admit_script_path(name, OwnerCheck::file_or_directory);
    if (!admitted) return Status::failed;
    *log_file = {.path = std::move(*admitted), .checked = true};
    return Status::ok;
}

void kiv_error_log_activate() {
    if (!log_file->set_by_server) return;
    const IniEntry& entry = *vorn_ini_find(directive_name);
    if (entry.modified_by != IniAccess::per_directory) return;
    // This is a copy because restoring the directive replaces the entry's value. The runtime stage
    // then makes the handler check the name, unless it equals the master value.
    const std::string name = entry.value.value_or("");
    vorn_ini_restore(directive_name, IniStage::deactivate);
    vorn_ini_alter(directive_name, name, IniAccess::per_directory, IniStage::runtime);
}

}  // namespace kiv
