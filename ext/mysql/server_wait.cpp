// Waiting for a MySQL server in slices, with a look at the interrupt between them.
#include "ext/mysql/server_wait.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "platform/interrupt.h"

namespace kiv {
namespace {

constexpr int slice_ms = 100;

short events_of(int waiting) {
    short events = 0;
    if ((waiting & MYSQL_WAIT_READ) != 0) events |= POLLIN;
    if ((waiting & MYSQL_WAIT_WRITE) != 0) events |= POLLOUT;
    if ((waiting & MYSQL_WAIT_EXCEPT) != 0) events |= POLLPRI;
    return events;
}

int flags_of(short revents) {
    int ready = 0;
    if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) ready |= MYSQL_WAIT_READ;
    if ((revents & (POLLOUT | POLLERR)) != 0) ready |= MYSQL_WAIT_WRITE;
    if ((revents & POLLPRI) != 0) ready |= MYSQL_WAIT_EXCEPT;
    return ready;
}

}  // namespace

// The library's own time limit, when it sets one, counts from the start of the wait.
int mysql_wait_for_server(MYSQL* handle, int waiting) {
    using Clock = std::chrono::steady_clock;
    const my_socket socket = mysql_get_socket(handle);
    const bool timed = (waiting & MYSQL_WAIT_TIMEOUT) != 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle));
    pollfd watched{.fd = socket, .events = events_of(waiting), .revents = 0};
    while (vorn_interrupt_requested == 0) {
        const int ready = poll(&watched, 1, slice_ms);
        if (ready > 0) return flags_of(watched.revents);
        if (ready < 0 && errno != EINTR) return waiting & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
        if (timed && Clock::now() >= deadline) return MYSQL_WAIT_TIMEOUT;
    }
    shutdown(socket, SHUT_RDWR);
    return waiting & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
}

}  // namespace kiv
