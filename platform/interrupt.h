// The request to give up the running script, which a signal handler can make.
#pragma once

#include <cerrno>
#include <csignal>

namespace kiv {

// Set by the server's timer signal, and cleared by whoever set up the timer.
inline constinit volatile std::sig_atomic_t vorn_interrupt_requested = 0;

// Repeats a system call that a signal cut short, unless that signal asked for an interrupt.
template <class SystemCall>
auto retry_after_signals(SystemCall call) {
    auto result = call();
    while (result == -1 && errno == EINTR && vorn_interrupt_requested == 0) result = call();
    return result;
}

}  // namespace kiv
