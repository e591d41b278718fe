// The one way to abandon a script: fatal errors, exit, a lost client, the server's time-out.
#pragma once

#include <new>
#include <utility>

#include "engine/core/memory.h"
#include "engine/core/scope_guard.h"
#include "platform/interrupt.h"

namespace kiv {

// Only vorn_guard catches this.
struct Bailout {};

inline constinit int armed_bailout_guards = 0;

// Leaves for the innermost guard. Without one the process ends.
[[noreturn]] void vorn_bailout();

// Runs a step, and tells whether it got to its end.
template <class Step>
bool vorn_guard(Step&& step) {
    const ScopedChange armed(armed_bailout_guards, armed_bailout_guards + 1);
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const Bailout&) {
        return false;
    } catch (const std::bad_alloc&) {
        vorn_out_of_memory("operator new");
    }
}

// Carries a bailout past frames that an exception must not cross: a C library's or the server's. The
// callback does its work inside `run`; whoever called the library calls `resume` once it has returned.
class BailoutRelay {
public:
    // Skips the step once one has bailed out. False tells the callback to stop the library.
    template <class Step>
    bool run(Step&& step) {
        pending_ = pending_ || !vorn_guard(std::forward<Step>(step));
        return !pending_;
    }

    void resume() {
        if (std::exchange(pending_, false)) vorn_bailout();
    }

private:
    bool pending_ = false;
};

// Called at backward jumps and calls, and by library loops whose length a script controls.
inline void vorn_poll_interrupt() {
    if (vorn_interrupt_requested != 0) [[unlikely]]
        vorn_bailout();
}

}  // namespace kiv
