// Opening sockets, and their settings.
#include <cerrno>

#include "engine/module/call.h"
#include "engine/module/persistent.h"
#include "engine/value/number_text.h"
#include "ext/standard/net/functions.h"
#include "ext/standard/net/socket_stream.h"
#include "platform/c_string.h"
#include "platform/error_text.h"

namespace kiv {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

constexpr seconds default_connect_limit{60};
constexpr Long microseconds_per_second = 1'000'000;

enum class Persistence { request, process };

// What the pool keeps of a persistent socket. Being a stream already, the socket does not derive from
// PersistentObject too, which would slow down the look-up of every stream. It is handed out again without any
// test.
struct PersistentSocket final : PersistentObject {
    explicit PersistentSocket(std::shared_ptr<SocketStream> kept) : stream(std::move(kept)) {}

    const std::shared_ptr<SocketStream> stream;
};

struct Connection {
    Descriptor socket;
    int error = 0;  // stays 0 for a failure before the attempt to connect
};

Connection connect_to(const SocketAddress& address, int type, microseconds limit) {
    Descriptor socket = open_socket(address.storage.ss_family, type);
    if (socket && !kiv_connect_with_timeout(socket.get(), address, limit)) return {.error = errno};
    return {.socket = std::move(socket)};
}

// With port 0 the host is the path of a local socket.
Connection connect_to(std::string_view host, std::uint16_t port, microseconds limit) {
    constexpr std::string_view datagram_prefix = "udp://";
    if (holds_nul(host)) return {.error = EINVAL};
    if (port == 0) return connect_to(SocketAddress::local(host), SOCK_STREAM, limit);

    const bool datagrams = host.starts_with(datagram_prefix);
    const std::optional<in_addr> address =
        kiv_sock_resolve_host(host.substr(datagrams ? datagram_prefix.size() : 0));
    if (!address) return {};
    return connect_to(SocketAddress::internet(*address, port), datagrams ? SOCK_DGRAM : SOCK_STREAM, limit);
}

// The microseconds wrap at 32 bits, so -1 is some 71 minutes.
microseconds connect_limit(double time) {
    return microseconds(static_cast<std::uint32_t>(double_to_long(time * microseconds_per_second)));
}

void store_error(Call& call, int error) {
    if (call.has(3)) call.writable(3) = error != 0 ? error_text(error) : "";
    if (call.has(2)) call.writable(2) = error;
}

void kiv_fsockopen(Call& call, Persistence persistence) {
    if (!call.expect_args(2, 5)) return;
    const microseconds limit = call.has(4) ? connect_limit(call.real(4)) : default_connect_limit;
    store_error(call, 0);
    const String host = call.string(0);
    const auto port = static_cast<std::uint16_t>(call.integer(1));

    // The key has the host as the script gave it.
    const bool persists = persistence == Persistence::process;
    const PersistentKey<PersistentSocket> key{host, long_to_text(port)};
    if (persists) {
        if (const auto known = vorn_persistent_find(key))
            return call.returns(vorn_resource_add(known.object->stream));
    }
    Connection connection = connect_to(host, port, limit);
    if (!connection.socket) {
        store_error(call, connection.error);
        return call.returns(false);
    }
    const auto stream = std::make_shared<SocketStream>(std::move(connection.socket));
    if (persists) vorn_persistent_add(key, std::make_shared<PersistentSocket>(stream));
    call.returns(vorn_resource_add(stream));
}

// Exactly -1 seconds is no limit; any other negative time has run out already.
TimeLimit read_limit(Long whole, Long fraction) {
    if (std::int64_t{whole} + fraction / microseconds_per_second == -1) return std::nullopt;
    return std::max(seconds(whole) + microseconds(fraction), microseconds::zero());
}

}  // namespace

void fn_fsockopen(Call& call) {
    kiv_fsockopen(call, Persistence::request);
}

void fn_pfsockopen(Call& call) {
    kiv_fsockopen(call, Persistence::process);
}

void fn_socket_set_blocking(Call& call) {
    if (!call.expect_args(2)) return;
    const auto socket = call.resource<SocketStream>(0);
    if (!socket) return;
    socket->set_blocking(call.integer(1) != 0);
    call.returns(true);
}

void fn_set_socket_blocking(Call& call) {
    vorn_report_error(Level::notice,
                      "set_socket_blocking() is deprecated, use socket_set_blocking() instead");
    fn_socket_set_blocking(call);
}

void fn_socket_set_timeout(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto socket = call.resource<SocketStream>(0);
    if (!socket) return;
    const Long whole = call.integer(1);
    socket->set_timeout(read_limit(whole, call.integer_or(2, 0)));
    call.returns(true);
}

void fn_socket_get_status(Call& call) {
    if (!call.expect_args(1)) return;
    const auto socket = call.resource<SocketStream>(0);
    if (!socket) return;
    Array status;
    status.set("timed_out", socket->timed_out());
    status.set("blocked", socket->is_blocking());
    status.set("eof", socket->has_seen_end());
    status.set("unread_bytes", socket->unread().size());
    call.returns(std::move(status));
}

}  // namespace kiv
