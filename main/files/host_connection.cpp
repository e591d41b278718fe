// Connecting to a host by name, with the warnings that scripts see.
#include "main/files/host_connection.h"

#include <cerrno>

#include "engine/core/errors.h"

namespace kiv {

std::optional<in_addr> kiv_network_getaddresses(std::string_view host) {
    const std::optional<in_addr> address = kiv_sock_resolve_host(host);
    if (address) return address;
    vorn_report_error(Level::warning, "kiv_network_getaddresses: gethostbyname failed");
    // Every lookup failure gets this one errno. It is set after the warning, which could otherwise
    // change it.
    errno = EHOSTUNREACH;
    return std::nullopt;
}

Descriptor kiv_hostconnect(std::string_view host, std::uint16_t port, int socket_type, int seconds) {
    const std::optional<in_addr> address = kiv_network_getaddresses(host);
    if (!address) return {};
    // A default TimeLimit stands for waiting without end, so 0 must not be turned into a duration
    // of zero seconds.
    const TimeLimit limit = seconds == 0 ? TimeLimit() : std::chrono::seconds(seconds);
    Descriptor socket = open_socket(AF_INET, socket_type);
    if (socket && kiv_connect_with_timeout(socket.get(), SocketAddress::internet(*address, port), limit)) {
        return socket;
    }
    // Covers both a socket that could not be made and a failed connection. The reason is saved
    // because raising the warning may overwrite errno.
    const int error = errno;
    vorn_report_error(Level::warning, "kiv_hostconnect: connect failed");
    errno = error;
    return {};
}

}  // namespace kiv
