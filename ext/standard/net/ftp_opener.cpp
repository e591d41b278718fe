// Opening an ftp URL: a login and one passive transfer, whose data connection becomes the stream.
#include <cerrno>
#include <utility>

#include "engine/core/errors.h"
#include "ext/standard/net/ftp_control_channel.h"
#include "ext/standard/net/socket_stream.h"
#include "ext/standard/net/url_openers.h"
#include "ext/standard/urls/url_parts.h"
#include "main/config/config_table.h"
#include "main/files/host_connection.h"
#include "main/url_coding.h"

namespace kiv {
namespace {

enum class Direction { download, upload };

// Permission denied when the server refused the step, else an input/output error.
OpenedStream failure(const FtpReply& reply) {
    return OpenedStream::failure(reply.is_refusal() ? EACCES : EIO);
}

// Keeps the control connection, without which servers abort the transfer.
class TransferStream final : public SocketStream {
public:
    TransferStream(Descriptor data, FtpControlChannel control, Direction direction)
        : SocketStream(std::move(data)),
          control_(std::move(control)),
          is_uploading_(direction == Direction::upload) {}

    ~TransferStream() override {
        finish_writing();
        control_.send("QUIT");
    }

    // An upload is in place only once the server has said so.
    bool finish_writing() override {
        constexpr std::chrono::seconds patience{90};
        if (!std::exchange(is_uploading_, false)) return true;
        shutdown(descriptor(), SHUT_WR);
        control_.timeout = patience;
        return control_.read_reply().is_completion();
    }

private:
    FtpControlChannel control_;
    bool is_uploading_;
};

// With the user and the password decoded.
std::optional<UrlParts> parse_ftp_url(std::string_view url) {
    std::optional<UrlParts> parts = kiv_url_parse(url);
    if (!parts) return std::nullopt;
    if (parts->user) parts->user = kiv_raw_url_decode(*parts->user);
    if (parts->pass) parts->pass = kiv_raw_url_decode(*parts->pass);
    if (!stays_on_one_line(
            String::concat({parts->user.value_or(""), parts->pass.value_or(""), parts->path}))) {
        return std::nullopt;
    }
    if (parts->port == 0) parts->port = ftp_default_port;
    return parts;
}

bool log_in(FtpControlChannel& control, const UrlParts& url) {
    constexpr std::string_view anonymous = "anonymous";
    if (!control.read_reply().is_completion()) return false;
    const FtpReply& reply = control.ask("USER", url.user.value_or(anonymous));
    if (!reply.is_intermediate()) return reply.is_completion();
    const String password = url.pass.value_or(kiv_config_lookup_string("from").value_or(anonymous));
    return control.ask("PASS", password).is_completion();
}

std::optional<std::uint16_t> ask_for_data_port(FtpControlChannel& control) {
    const FtpReply& reply = control.ask("EPSV");
    if (reply.code == 229) return reply.extended_passive_port();
    const std::optional<PortHalves> port = control.ask("PASV").passive_port();
    if (!port) return std::nullopt;
    return static_cast<std::uint16_t>(port->high * 256 + port->low);
}

OpenedStream fail_with_warning(const char* message, int error) {
    vorn_report_error(Level::warning, "%s", message);
    return OpenedStream::failure(error);
}

OpenedStream start_transfer(const UrlParts& url, Direction direction) {
    Descriptor socket = kiv_hostconnect(*url.host, url.port, SOCK_STREAM, 0);
    if (!socket) return OpenedStream::failure(errno);
    FtpControlChannel control(std::move(socket));
    if (!log_in(control, url) || !control.ask("TYPE", "I").is_completion()) return failure(control.reply());

    const bool uploads = direction == Direction::upload;
    const bool exists = control.ask("SIZE", url.path).is_completion();
    if (!uploads && !exists) return fail_with_warning("File not found", ENOENT);
    if (uploads && exists) return fail_with_warning("File already exists", EEXIST);

    const std::optional<std::uint16_t> port = ask_for_data_port(control);
    if (!port) return failure(control.reply());
    Descriptor data = kiv_hostconnect(*url.host, *port, SOCK_STREAM, 0);
    if (!data) return OpenedStream::failure(errno);
    if (!control.ask(uploads ? "STOR" : "RETR", url.path).starts_transfer()) return failure(control.reply());
    return {std::make_shared<TransferStream>(std::move(data), std::move(control), direction)};
}

}  // namespace

OpenedStream kiv_ftp_url_open(std::string_view url, std::string_view mode, OpenOptions /*options*/) {
    const std::optional<UrlParts> parts = parse_ftp_url(url);
    if (!parts) return refuse_invalid_url(url);
    if (parts->path.empty()) {
        vorn_report_error(Level::warning, "No file-path specified");
        return OpenedStream::refusal();
    }
    if (!parts->host) return OpenedStream::failure(EINVAL);
    return start_transfer(*parts, mode.starts_with('r') ? Direction::download : Direction::upload);
}

}  // namespace kiv
