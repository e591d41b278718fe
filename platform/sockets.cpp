// Internet addresses, and connecting, sending and receiving within a time limit.
#include "platform/sockets.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/c_string.h"
#include "platform/interrupt.h"

namespace kiv {
namespace {

// The record goes to the front of the storage and the rest stays zero. Copying bytes, here and in
// internet_record, avoids reading one address type through a pointer to another.
template <class Record>
SocketAddress address_of(const Record& record) {
    SocketAddress address;
    std::memcpy(&address.storage, &record, sizeof record);
    return address;
}

sockaddr_in internet_record(const void* address) {
    sockaddr_in record{};
    std::memcpy(&record, address, sizeof record);
    return record;
}

// 0, or the reason why a connection that was under way did not come about.
int await_connection(int socket, TimeLimit limit) {
    const Readiness readiness = wait_for_descriptor(socket, POLLIN | POLLOUT, limit);
    if (readiness != Readiness::ready) return readiness == Readiness::timed_out ? ETIMEDOUT : errno;
    int error = 0;
    socklen_t length = sizeof error;
    // Readiness only says that the attempt is over. SO_ERROR tells how it ended, with 0 for a
    // connection.
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

// The interrupt is looked at first, so that a socket which is always ready cannot keep a caller's
// loop going.
bool becomes_ready(int socket, short events, TimeLimit limit) {
    return vorn_interrupt_requested == 0 && wait_for_descriptor(socket, events, limit) == Readiness::ready;
}

template <auto query>
std::optional<SocketAddress> queried_address(int socket) {
    SocketAddress address;
    socklen_t length = sizeof address.storage;
    return query(socket, address.generic(), &length) == 0 ? std::optional(address) : std::nullopt;
}

}  // namespace

SocketAddress SocketAddress::internet(in_addr host, std::uint16_t port) {
    return address_of(sockaddr_in{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = host});
}

SocketAddress SocketAddress::local(std::string_view path) {
    sockaddr_un record{.sun_family = AF_UNIX};
    // One byte less than the field holds, so the zeroed last byte still ends the path.
    path.copy(record.sun_path, sizeof record.sun_path - 1);
    return address_of(record);
}

in_addr SocketAddress::host() const {
    return internet_record(&storage).sin_addr;
}

std::uint16_t SocketAddress::port() const {
    return ntohs(internet_record(&storage).sin_port);
}

SocketAddress kiv_sockaddr_fill_any(int family, in_port_t port) {
    // The port is swapped to host order because internet() swaps it back. Another family gives a
    // zeroed address, whose length kiv_sockaddr_length reports as 0.
    return family == AF_INET ? SocketAddress::internet({htonl(INADDR_ANY)}, ntohs(port)) : SocketAddress();
}

socklen_t kiv_sockaddr_length(const SocketAddress& address) {
    switch (address.storage.ss_family) {
        case AF_INET: return sizeof(sockaddr_in);
        case AF_UNIX: return sizeof(sockaddr_un);
        default: return 0;
    }
}

// Each dot stores the part before it and moves 8 bits down; the last part is stored at the end.
// "10.2.3" puts 10 at shift 24, 2 at 16 and 3 at 8, which is 10.2.3.0. A fourth dot finds the
// shift at 0 and is refused.
std::optional<in_addr> kiv_parse_dotted_quad(std::string_view text) {
    std::uint32_t address = 0;
    std::uint32_t part = 0;
    int shift = 24;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            // Tested after every digit, so a long run of digits is refused before the part can
            // overflow.
            if (part > 255) return std::nullopt;
        } else if (c == '.' && shift > 0) {
            address |= std::exchange(part, 0) << shift;
            shift -= 8;
        } else {
            return std::nullopt;
        }
    }
    return in_addr{htonl(address | part << shift)};
}

std::optional<in_addr> kiv_sock_resolve_host(std::string_view host) {
    if (const std::optional<in_addr> quad = kiv_parse_dotted_quad(host)) return quad;
    // c_str() would end at the NUL, and a shorter name than the one given would be looked up.
    if (holds_nul(host)) return std::nullopt;
    // Asking for AF_INET alone is what lets the answer be read as an Internet record below.
    const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(host).c_str(), nullptr, &wanted, &found) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> answer(found, freeaddrinfo);
    return internet_record(answer->ai_addr).sin_addr;
}

Descriptor open_socket(int family, int type) {
    return Descriptor(socket(family, type | SOCK_CLOEXEC, 0));
}

Readiness wait_for_descriptor(int descriptor, short events, TimeLimit limit) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    pollfd watched{.fd = descriptor, .events = events};
    const int count = retry_after_signals([&] {
        if (!limit) return ppoll(&watched, 1, nullptr, nullptr);
        // Counted from the one start, so repeated signals do not lengthen the wait. With a limit
        // of 2.5 s and 1 s gone, 1.5 s is left: 1 second and 500000000 nanoseconds. The floor of
        // zero matters because ppoll refuses a negative time.
        const auto left = std::max(*limit - duration_cast<microseconds>(steady_clock::now() - start), 0us);
        const timespec wait{duration_cast<seconds>(left).count(), nanoseconds(left % 1s).count()};
        return ppoll(&watched, 1, &wait, nullptr);
    });
    return count > 0 ? Readiness::ready : count == 0 ? Readiness::timed_out : Readiness::failed;
}

bool kiv_connect_with_timeout(int socket, const SocketAddress& address, TimeLimit limit) {
    const int flags = fcntl(socket, F_GETFL);
    // Only a limit needs a connect that returns at once. Without one the call blocks, and
    // await_connection is used only after a signal.
    if (limit) fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int error = connect(socket, address.generic(), kiv_sockaddr_length(address)) == 0 ? 0 : errno;
    // After a signal the kernel goes on connecting.
    if (error == EINPROGRESS || (error == EINTR && vorn_interrupt_requested == 0)) {
        error = await_connection(socket, limit);
    }
    if (limit) fcntl(socket, F_SETFL, flags);
    // Set last, because the fcntl that restores the flags may change errno.
    errno = error;
    return error == 0;
}

std::optional<SocketAddress> own_address(int socket) {
    return queried_address<getsockname>(socket);
}

std::optional<SocketAddress> peer_address(int socket) {
    return queried_address<getpeername>(socket);
}

bool send_all(int socket, std::string_view bytes, TimeLimit limit) {
    while (!bytes.empty() && becomes_ready(socket, POLLOUT, limit)) {
        const ssize_t count = send(socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno != EAGAIN) return false;
        // A send may take only part of the bytes: 4 of 10 leave 6 for the next round. After EAGAIN
        // the count is -1, nothing is removed and the loop waits again.
        bytes.remove_prefix(std::max<ssize_t>(count, 0));
    }
    return bytes.empty();
}

ssize_t receive_some(int socket, std::span<char> buffer, TimeLimit limit) {
    while (becomes_ready(socket, POLLIN, limit)) {
        const ssize_t count = recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        // Readiness may have passed by the time of the call, so EAGAIN leads to another wait and
        // not to an error.
        if (count >= 0 || errno != EAGAIN) return count;
    }
    return -1;
}

// Here the limit covers the whole call. If a stranger connects 2 s into a limit of 5 s, the next
// wait gets about 3 s.
Descriptor accept_from(int listener, in_addr host, std::chrono::microseconds limit) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + limit;
    while (limit > 0us && becomes_ready(listener, POLLIN, limit)) {
        Descriptor connection(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        // The caller may have gone between the poll and the accept; that does not end the wait for
        // the right host.
        if (!connection && errno != EAGAIN && errno != ECONNABORTED) break;
        const std::optional<SocketAddress> peer = peer_address(connection.get());
        if (peer && peer->host().s_addr == host.s_addr) return connection;
        limit = duration_cast<microseconds>(deadline - steady_clock::now());
    }
    return {};
}

}  // namespace kiv
