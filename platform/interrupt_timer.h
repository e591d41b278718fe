// The timer that requests an interrupt when a script has run for too long.
#pragma once

#include <chrono>

namespace kiv {

// Takes over SIGALRM. The signal also ends whatever system call the script is waiting in.
void install_interrupt_signal();

// Runs from its construction. There is only one at a time. One more signal, which requests nothing, may
// follow its destruction.
class InterruptTimer {
public:
    explicit InterruptTimer(std::chrono::microseconds limit) : limit_(limit) { restart(); }
    InterruptTimer(const InterruptTimer&) = delete;
    InterruptTimer& operator=(const InterruptTimer&) = delete;
    ~InterruptTimer();

    // Both withdraw an interrupt that was requested. No signal follows a stop.
    void restart();
    void stop();

private:
    std::chrono::microseconds limit_;
};

}  // namespace kiv
