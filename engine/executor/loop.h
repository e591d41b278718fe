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

    ~Activation() {
        while (executor.frame != frame_) executor.frame->abandon();
        executor.arguments.cut_back(arguments_);
        executor.pending_calls.cut_back(pending_calls_);
    }

    // The arguments that were pushed since it began.
    std::span<ValueRef> arguments() const { return {arguments_, executor.arguments.top()}; }

    // For the frame that is entered.
    Slot* result_slot() { return &result_; }

    // Runs that frame to its return.
    ValueRef run();

    // The same for a frame that gives its value.
    Value run_to_value() {
        run_frames();
        return result_.take_temporary();
    }

private:
    void run_frames();

    Frame* const frame_ = executor.frame;
    ValueRef* const arguments_ = executor.arguments.top();
    PendingCall* const pending_calls_ = executor.pending_calls.top();
    Slot result_;
};

// Runs a file or an eval string in the active scope.
ValueRef vorn_execute(OpArray& code);

// Inline, so that a caller that runs many short calls does not pay for a call of its own.
[[gnu::always_inline]] inline void Activation::run_frames() {
    while (executor.frame != frame_) {
        Step* step = executor.frame->routine->fast_code ? next_step(*executor.frame) : nullptr;
        if (step == nullptr) execute_instruction(*executor.frame);
        while (step != nullptr) {
            vorn_poll_interrupt();
            step = step->run(*executor.frame, step);
        }
    }
}

}  // namespace kiv
