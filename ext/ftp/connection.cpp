// Connecting, and the commands that need no data connection.
#include "ext/ftp/connection.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "engine/core/ascii.h"
#include "engine/value/number_text.h"
#include "ext/standard/net/url_openers.h"
#include "main/files/host_connection.h"
#include "platform/error_text.h"

namespace kiv {
namespace {

// What lies between the first double quote and the last.
std::optional<String> quoted_part(std::string_view text) {
    const size_t first = text.find('"');
    const size_t last = text.rfind('"');
    if (first == last) return std::nullopt;
    return text.substr(first + 1, last - first - 1);
}

// From "YYYYMMDDhhmmss" in UTC. None also for a time that a script's integer cannot hold.
std::optional<Long> read_time_stamp(std::string_view text) {
    std::tm time{};
    for (int* field :
         {&time.tm_year, &time.tm_mon, &time.tm_mday, &time.tm_hour, &time.tm_min, &time.tm_sec}) {
        while (!text.empty() && ascii::is_space(text.front())) text.remove_prefix(1);
        const Reading<Long> number = read_long(text.substr(0, field == &time.tm_year ? 4 : 2));
        if (number.length == 0) return std::nullopt;
        *field = number.value;
        text.remove_prefix(number.length);
    }
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    const std::time_t seconds = timegm(&time);
    return std::in_range<Long>(seconds) ? std::optional(static_cast<Long>(seconds)) : std::nullopt;
}

}  // namespace

void log_failed_call(const char* name) {
    std::fprintf(stderr, "%s: %s\n", name, error_text(errno));
}

std::shared_ptr<FtpConnection> FtpConnection::open(std::string_view host, std::uint16_t port,
                                                   Long timeout_sec) {
    Descriptor socket = kiv_hostconnect(host, port != 0 ? port : ftp_default_port, SOCK_STREAM, timeout_sec);
    if (!socket) return nullptr;
    const std::optional<SocketAddress> own = own_address(socket.get());
    if (!own) log_failed_call("getsockname");
    const std::optional<SocketAddress> server = peer_address(socket.get());
    FtpControlChannel control(std::move(socket), std::chrono::seconds(timeout_sec));
    if (!own || !server || control.read_reply().code != 220) return nullptr;
    return std::make_shared<FtpConnection>(std::move(control), own->host(), server->host());
}

bool FtpConnection::log_in(std::string_view user, std::string_view password) {
    if (!stays_on_one_line(password)) return false;
    if (control_.ask("USER", user).code == 331) control_.ask("PASS", password);
    return control_.reply().code == 230;
}

std::optional<String> FtpConnection::system_type() {
    if (!system_type_ && control_.ask("SYST").code == 215) {
        const std::string& text = control_.reply().text;
        system_type_ = text.substr(0, text.find(' '));
    }
    return system_type_;
}

std::optional<String> FtpConnection::working_directory() {
    if (!working_directory_ && control_.ask("PWD").code == 257)
        working_directory_ = quoted_part(reply_text());
    return working_directory_;
}

bool FtpConnection::change_directory(std::string_view directory) {
    working_directory_.reset();
    return control_.ask("CWD", directory).code == 250;
}

bool FtpConnection::change_to_parent() {
    working_directory_.reset();
    return control_.ask("CDUP").code == 250;
}

std::optional<String> FtpConnection::make_directory(std::string_view directory) {
    if (control_.ask("MKD", directory).code != 257) return std::nullopt;
    return quoted_part(reply_text()).value_or(directory);
}

bool FtpConnection::remove_directory(std::string_view directory) {
    return control_.ask("RMD", directory).code == 250;
}

bool FtpConnection::remove_file(std::string_view path) {
    return control_.ask("DELE", path).code == 250;
}

bool FtpConnection::rename(std::string_view from, std::string_view to) {
    return stays_on_one_line(to) && control_.ask("RNFR", from).code == 350 &&
           control_.ask("RNTO", to).code == 250;
}

bool FtpConnection::execute(std::string_view command) {
    return control_.ask("SITE EXEC", command).code == 200;
}

bool FtpConnection::site(std::string_view command) {
    return control_.ask("SITE", command).is_completion();
}

std::optional<Long> FtpConnection::size(std::string_view path) {
    if (!stays_on_one_line(path) || !set_type(TransferType::image)) return std::nullopt;
    if (control_.ask("SIZE", path).code != 213) return std::nullopt;
    return read_long(reply_text()).value;
}

std::optional<Long> FtpConnection::modification_time(std::string_view path) {
    const FtpReply& reply = control_.ask("MDTM", path);
    return reply.code == 213 ? read_time_stamp(reply.figures()) : std::nullopt;
}

bool FtpConnection::set_type(TransferType type) {
    if (type != type_ && control_.ask("TYPE", type == TransferType::ascii ? "A" : "I").code != 200)
        return false;
    type_ = type;
    return true;
}

}  // namespace kiv
