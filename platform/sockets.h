// Internet addresses, and connecting, sending and receiving within a time limit.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/descriptor.h"

namespace kiv {

// None waits without a limit.
using TimeLimit = std::optional<std::chrono::microseconds>;

struct SocketAddress {
    sockaddr_storage storage{};

    // The port is in the host's byte order.
    static SocketAddress internet(in_addr host, std::uint16_t port);

    // The path is cut to the 107 bytes that fit.
    static SocketAddress local(std::string_view path);

    sockaddr* generic() { return reinterpret_cast<sockaddr*>(&storage); }
    const sockaddr* generic() const { return reinterpret_cast<const sockaddr*>(&storage); }

    // Of an Internet address.
    in_addr host() const;
    std::uint16_t port() const;
};

// The wildcard address of the family. The port is in network order.
SocketAddress kiv_sockaddr_fill_any(int family, in_port_t port);

socklen_t kiv_sockaddr_length(const SocketAddress& address);

// One to four decimal parts, which fill the address from its high end: "127.1" is 127.1.0.0.
std::optional<in_addr> kiv_parse_dotted_quad(std::string_view text);

// A dotted quad, or else the first address that the name service gives. A name that holds a NUL has none.
std::optional<in_addr> kiv_sock_resolve_host(std::string_view host);

// Close-on-exec.
Descriptor open_socket(int family, int type);

enum class Readiness { ready, timed_out, failed };

// Waits for poll(2) events. A signal does not end the wait, unless it asks for an interrupt (failed, EINTR).
Readiness wait_for_descriptor(int descriptor, short events, TimeLimit limit);

// False with errno set, to ETIMEDOUT when the time ran out.
bool kiv_connect_with_timeout(int socket, const SocketAddress& address, TimeLimit limit);

// The two ends of a socket. None with errno set.
std::optional<SocketAddress> own_address(int socket);
std::optional<SocketAddress> peer_address(int socket);

// In these the limit bounds each single wait, and a requested interrupt is a failure.
bool send_all(int socket, std::string_view bytes, TimeLimit limit);

// The count, 0 at the end of the stream, or -1.
ssize_t receive_some(int socket, std::span<char> buffer, TimeLimit limit);

// The first connection that `host` makes to a listener that does not block. Those of others are dropped.
Descriptor accept_from(int listener, in_addr host, std::chrono::microseconds limit);

}  // namespace kiv
