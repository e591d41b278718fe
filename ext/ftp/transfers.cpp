// Data connections, and the listings and files that pass through them.
#include <array>

#include "ext/ftp/connection.h"
#include "ext/standard/net/url_openers.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

using Block = std::array<char, 16384>;

constexpr int listen_backlog = 5;

Descriptor failed_call(const char* name) {
    log_failed_call(name);
    return {};
}

String port_argument(in_addr host, std::uint16_t port) {
    const std::uint32_t address = ntohl(host.s_addr);
    return String::format("%u,%u,%u,%u,%d,%d", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF,
                          address & 0xFF, port >> 8, port & 0xFF);
}

// Hands each block to `take`, which can refuse it. True when the end of the data was reached.
template <class Take>
bool receive_blocks(int socket, TimeLimit limit, Take take) {
    Block block;
    while (const ssize_t count = receive_some(socket, block, limit)) {
        if (count < 0 || !take(std::string_view(block.data(), count))) return false;
    }
    return true;
}

// Turns CR LF into LF, also when the two come in different blocks.
class LineEndDecoder {
public:
    String decode(std::string_view block) {
        String text;
        for (const char byte : block) {
            if (holds_return_ && byte != '\n') text += '\r';
            holds_return_ = byte == '\r';
            if (!holds_return_) text += byte;
        }
        return text;
    }

    std::string_view rest() const { return holds_return_ ? "\r" : ""; }

private:
    bool holds_return_ = false;
};

String with_network_line_ends(std::string_view block) {
    String text;
    for (const char byte : block) {
        if (byte == '\n') text += '\r';
        text += byte;
    }
    return text;
}

// A last line without CR LF does not count, and each line ends at a NUL.
Array complete_lines(std::string_view listing) {
    constexpr std::string_view line_end = "\r\n";
    Array lines;
    for (size_t end = 0; (end = listing.find(line_end)) != std::string_view::npos;) {
        const std::string_view line = listing.substr(0, end);
        lines.append(up_to_nul(line));
        listing.remove_prefix(end + line_end.size());
    }
    return lines;
}

}  // namespace

// A refused PASV leaves the connection in active mode.
bool FtpConnection::set_passive(bool on) {
    if (!on) passive_port_.reset();
    if (on && !passive_port_) passive_port_ = control_.ask("PASV").passive_port();
    passive_ = passive_port_.has_value();
    return passive_ == on;
}

Descriptor FtpConnection::connect_for_data() {
    if (!set_passive(true)) return {};
    Descriptor socket = open_socket(AF_INET, SOCK_STREAM);
    if (!socket) return failed_call("socket");
    const auto [high, low] = *std::exchange(passive_port_, std::nullopt);
    const auto port = static_cast<std::uint16_t>(high << 8 | (low & 0xFF));
    const SocketAddress address = SocketAddress::internet(server_host_, port);
    if (!kiv_connect_with_timeout(socket.get(), address, control_.timeout)) return failed_call("connect");
    return socket;
}

Descriptor FtpConnection::listen_for_data() {
    Descriptor listener = open_socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK);
    if (!listener) return failed_call("socket");
    const SocketAddress any = kiv_sockaddr_fill_any(AF_INET, 0);
    if (bind(listener.get(), any.generic(), kiv_sockaddr_length(any)) != 0) return failed_call("bind");
    const std::optional<SocketAddress> bound = own_address(listener.get());
    if (!bound) return failed_call("getsockname");
    if (listen(listener.get(), listen_backlog) != 0) return failed_call("listen");
    if (control_.ask("PORT", port_argument(own_host_, bound->port())).code != 200) return {};
    return listener;
}

bool FtpConnection::transfer(std::string_view command, std::string_view path, TransferType type,
                             const DataMover& move_data) {
    if (!stays_on_one_line(path) || !set_type(type)) return false;
    Descriptor socket = passive_ ? connect_for_data() : listen_for_data();
    if (!socket || !control_.ask(command, path).starts_transfer()) return false;
    if (!passive_) socket = accept_from(socket.get(), server_host_, *control_.timeout);
    const bool moved = socket && move_data(socket.get());
    socket = {};
    // Also after a failure, or the next command would take this reply for its own.
    return control_.read_reply().completes_transfer() && moved;
}

std::optional<Array> FtpConnection::list(std::string_view command, std::string_view path) {
    String listing;
    const auto collect = [&](std::string_view block) {
        listing += block;
        return true;
    };
    const auto receive = [&](int socket) { return receive_blocks(socket, control_.timeout, collect); };
    if (!transfer(command, path, TransferType::ascii, receive)) return std::nullopt;
    return complete_lines(listing);
}

bool FtpConnection::retrieve(std::string_view path, Stream& destination, TransferType type) {
    LineEndDecoder decoder;
    const auto write = [&](std::string_view bytes) {
        return bytes.empty() || destination.write(bytes) == std::ssize(bytes);
    };
    const auto take = [&](std::string_view block) {
        return type == TransferType::ascii ? write(decoder.decode(block)) : write(block);
    };
    return transfer("RETR", path, type, [&](int socket) {
        return receive_blocks(socket, control_.timeout, take) && write(decoder.rest()) && destination.flush();
    });
}

bool FtpConnection::store(std::string_view path, Stream& source, TransferType type) {
    return transfer("STOR", path, type, [&](int socket) {
        const auto send = [&](std::string_view bytes) { return send_all(socket, bytes, control_.timeout); };
        Block block;
        while (true) {
            const std::string_view bytes(block.data(), source.read(block));
            if (!(type == TransferType::ascii ? send(with_network_line_ends(bytes)) : send(bytes)))
                return false;
            if (bytes.size() < block.size()) return !source.read_failed();
        }
    });
}

}  // namespace kiv
