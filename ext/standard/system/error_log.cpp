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

}  // namespace

void fn_error_log(Call& call) {
    if (!call.expect_args(1, 4)) return;
    const String message = call.string(0);
    const Long target = call.integer_or(1, 0);
    const String destination = call.string_or(2, "");
    Mail mail{destination, "Kiv error_log message", message};
    if (call.has(3)) mail.headers = call.string(3);
    switch (target) {
        case to_mailbox: return call.returns(call.has(2) && kiv_send_mail(mail));
        case to_debugger: return call.fail("TCP/IP option not available!");
        case to_file: return call.returns(call.has(2) && append_to_file(Path(destination), message));
        default: kiv_log_error_line(message); return call.returns(true);
    }
}

}  // namespace kiv
