// Running script code from native code.
#pragma once

#include "engine/executor/frame.h"
#include "engine/optimizer/step.h"

namespace kiv {

// Brackets native code that pushes arguments or enters a frame. If a bailout passes, it puts the executor's
// stacks back as they were.
class [[nodiscard]] Activation {
public:
    Activation() { vorn_check_stack(); }
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    // Only a bailout leaves anything behind.
    ~Activation() {
        if (executor.frame != frame_ || executor.arguments.top() != arguments_ ||
            executor.pending_calls.top() != pending_calls_) [[unlikely]]
            abandon();
    }

    // The arguments that were pushed since it began.
    std::span<ValueRef> arguments() const { return {arguments_, executor.arguments.top()}; }

    // For the frame that is entered.
    Slot* result_slot() { return &result_; }

    // Runs that frame to its return.
    ValueRef run();

    // The same for a function that gives its value, entered by a call with so many arguments.
    Value run_to_value(size_t arguments) { return run_to_value(first_step(arguments)); }

    // The two from `first`: the step at which the frame just entered starts, or null if it runs the plain
    // instructions.
    ValueRef run_from(Step* first) {
        run_frames(first);
        return std::move(result_.variable.locked());
    }
    Value run_to_value(Step* first) {
        run_frames(first);
        return result_.take_temporary();
    }

    // That of the frame just entered, or null if it runs the plain instructions.
    static Step* first_step(size_t arguments) {
        return executor.frame->routine->fast_code ? entry_step(*executor.frame, arguments) : nullptr;
    }

private:
    void run_frames(Step* step);
    [[gnu::cold]] void abandon();

    Frame* const frame_ = executor.frame;
    ValueRef* const arguments_ = executor.arguments.top();
    PendingCall* const pending_calls_ = executor.pending_calls.top();
    Slot result_;
};

// Runs a file or an eval string in the active scope.
ValueRef vorn_execute(OpArray& code);

// Inline, so that a caller that runs many short calls does not pay for a call of its own. `step` is the first
// step of the running frame, or null.
[[gnu::always_inline]] inline void Activation::run_frames(Step* step) {
    for (;;) {
        if (step == nullptr) execute_instruction(*executor.frame);
        while (step != nullptr) {
            vorn_poll_interrupt();
            step = step->run(*executor.frame, step);
        }
        if (executor.frame == frame_) return;
        step = executor.frame->routine->fast_code ? next_step(*executor.frame) : nullptr;
    }
}

}  // namespace kiv
