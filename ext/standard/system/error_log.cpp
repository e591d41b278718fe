// error_log: a script's own messages for the log, a mailbox or a file.
#include "main/errors/error_log.h"

#include "engine/module/call.h"
#include "ext/standard/system/functions.h"
#include "ext/standard/system/mail.h"
#include "main/files/open.h"

namespace kiv {
namespace {

enum LogTarget : Long { to_mailbox = 1, to_debugger = 2, to_file = 3 };

bool append_to_file(const Path& name, std::string_view message) {
    const OpenedStream file =
        kiv_open_with_wrappers(name, "a", {.ignore_urls = true, .enforce_safe_mode = true});
    if (file && file->write(message) == std::ssize(message) && file->flush()) return true;
    vorn_report_error(Level::warning, "error_log: Unable to write to %s", name.shown());
    return false;
}

bool kiv_error_log_write(Long target, const String& message, const std::optional<String>& destination,
                         const std::optional<String>& headers) {
    switch (target) {
        case to_mailbox:
            return destination && kiv_send_mail({*destination, "Kiv error_log message", message, headers});
        case to_debugger: vorn_report_error(Level::warning, "TCP/IP option not available!"); return false;
        case to_file: return destination && append_to_file(Path(*destination), message);
        default: kiv_log_error_line(message); return true;
    }
}

}  // namespace

void fn_error_log(Call& call) {
    if (!call.expect_args(1, 4)) return;
    const String message = call.string(0);
    const Long target = call.integer_or(1, 0);
    const auto destination = call.has(2) ? std::optional(call.string(2)) : std::nullopt;
    const auto headers = call.has(3) ? std::optional(call.string(3)) : std::nullopt;
    call.returns(kiv_error_log_write(target, message, destination, headers));
}

}  // namespace kiv
