// The timer that requests an interrupt when a script has run for too long.
//
// Setting and clearing the kernel's alarm would be a tenth of a short request's work. So the alarm is set a
// little late, serves every timer that starts within that slack, and is left to ring for nobody after the
// last.
#include "platform/interrupt_timer.h"

#include <sys/time.h>

#include "platform/interrupt.h"

namespace kiv {
namespace {

using namespace std::chrono;

constexpr microseconds slack = 10ms;

constinit volatile std::sig_atomic_t timer_is_running = 0;

// When the alarm rings first. It lies in the past while none is set.
constinit steady_clock::time_point alarm_time;

timeval timeval_of(microseconds span) {
    return {duration_cast<seconds>(span).count(), (span % 1s).count()};
}

void set_alarm(microseconds first, microseconds interval) {
    const itimerval setting{.it_interval = timeval_of(interval), .it_value = timeval_of(first)};
    setitimer(ITIMER_REAL, &setting, nullptr);
}

void on_alarm(int /*signal*/) {
    if (timer_is_running != 0) {
        vorn_interrupt_requested = 1;
    } else {
        set_alarm(0us, 0us);
    }
}

void set_running(bool running) {
    timer_is_running = running;
    vorn_interrupt_requested = 0;
}

}  // namespace

void install_interrupt_signal() {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, nullptr);
}

InterruptTimer::~InterruptTimer() {
    set_running(false);
}

// The signal repeats, for waits that begin while the script is being abandoned. A server that waits for its
// client starts that wait afresh after each signal, so the interval must leave it the time to run out.
void InterruptTimer::restart() {
    const steady_clock::time_point deadline = steady_clock::now() + limit_;
    if (alarm_time < deadline || alarm_time > deadline + slack) {
        set_alarm(limit_ + slack, limit_ + 1s);
        alarm_time = deadline + slack;
    }
    set_running(true);
}

void InterruptTimer::stop() {
    set_alarm(0us, 0us);
    alarm_time = {};
    set_running(false);
}

}  // namespace kiv
