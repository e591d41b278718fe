// The timer that requests an interrupt when a script has run for too long.
#include "platform/interrupt_timer.h"

#include <sys/time.h>

#include "platform/interrupt.h"

namespace kiv {
namespace {

using namespace std::chrono;

timeval timeval_of(microseconds span) {
    return {duration_cast<seconds>(span).count(), (span % 1s).count()};
}

void set_timer(microseconds first, microseconds interval) {
    const itimerval setting{.it_interval = timeval_of(interval), .it_value = timeval_of(first)};
    setitimer(ITIMER_REAL, &setting, nullptr);
    vorn_interrupt_requested = 0;
}

}  // namespace

void install_interrupt_signal() {
    struct sigaction action {};
    action.sa_handler = [](int) { vorn_interrupt_requested = 1; };
    sigaction(SIGALRM, &action, nullptr);
}

// The signal repeats, for waits that begin while the script is being abandoned. A server that waits for its
// client starts that wait afresh after each signal, so the interval must leave it the time to run out.
void InterruptTimer::restart() {
    set_timer(limit_, limit_ + 1s);
}

void InterruptTimer::stop() {
    set_timer(0us, 0us);
}

}  // namespace kiv
