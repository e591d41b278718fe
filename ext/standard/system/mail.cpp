#include "ext/standard/system/mail.h"

#include <sysexits.h>

#include <algorithm>

#include "engine/module/directives.h"
#include "engine/module/parse_args.h"
#include "ext/standard/programs/pipe_stream.h"
#include "ext/standard/programs/quoting.h"
#include "ext/standard/strings/localized.h"
#include "ext/standard/system/functions.h"
#include "main/core_settings.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// A line break in here would start a header of the sender's choosing.
String header_value(String text) {
    size_t length = text.size();
    while (length != 0 && ascii::is_space(text[length - 1])) --length;
    text.truncate(length);
    std::ranges::replace_if(text.writable(), localized::is_control, ' ');
    return text;
}

String compose(const Mail& mail) {
    String text =
        String::concat({"To: ", header_value(mail.to), "\nSubject: ", header_value(mail.subject), "\n"});
    if (mail.headers) text.append(*mail.headers).append("\n");
    return text.append("\n").append(mail.message).append("\n");
}

}  // namespace

bool kiv_send_mail(const Mail& mail) {
    const IniValue program = vorn_ini_get_string("sendmail_path");
    if (!program) return false;
    String command = *program;
    if (mail.parameter) command.append(" ").append(kiv_escape_shell_arg(*mail.parameter));
    const String text = compose(mail);

    const std::shared_ptr<PipeStream> pipe = PipeStream::open(command, PipeDirection::to_command);
    if (pipe == nullptr) {
        vorn_report_error(Level::warning, "Could not execute mail delivery program");
        return false;
    }
    const bool is_written = pipe->write(text) == std::ssize(text) && pipe->flush();
    const int status = decode_wait_status(pipe->finish());
    // A temporary failure means that the message was queued.
    return is_written && (status == EX_OK || status == EX_TEMPFAIL);
}

void kiv_mail_info() {
    kiv_info_row({"Path to sendmail", vorn_ini_get_string("sendmail_path").value_or("")});
}

void fn_mail(Call& call) {
    if (core_settings->safe_mode && call.count() == 5) {
        return call.fail(
            "%s(): SAFE MODE Restriction in effect.  The fifth parameter is disabled in SAFE MODE.",
            call.name());
    }
    Mail mail;
    if (vorn_parse_args(call, "sss|ss", mail.to, mail.subject, mail.message, mail.headers, mail.parameter) ==
        Status::ok) {
        call.returns(kiv_send_mail(mail));
    }
}

// The number of the file in which an ezmlm list keeps a subscriber.
void fn_ezmlm_hash(Call& call) {
    constexpr std::uint32_t file_count = 53;
    String address;
    if (vorn_parse_args(call, "s", address) != Status::ok) return;
    std::uint32_t hash = 5381;
    for (const char byte : address) hash = hash * 33 ^ static_cast<unsigned char>(ascii::to_lower(byte));
    call.returns(hash % file_count);
}

}  // namespace kiv
