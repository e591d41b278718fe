// Running code, as the rest of the system sees it.
#pragma once

#include <optional>

#include "engine/core/bailout.h"
#include "engine/core/host.h"
#include "engine/module/running_script.h"
#include "engine/value/value.h"

namespace kiv {

void vorn_executor_activate();
void vorn_executor_deactivate();

// Compiles and runs a file in the active scope. False when it does not compile.
bool vorn_run_script(FileHandle& file);

// Runs statements in the active scope. Messages name the code by `description`.
Status vorn_eval_string(const String& code, const String& description);

bool vorn_is_executing();

// What the frames and calls that a bailout passed held, their variables and arguments, stays alive until the
// request's variables go, as scripts expect of their open files in the shutdown functions. A caller that runs
// script code again after a bailout, step after step, lets go of what each step abandoned, so that a run of
// steps that all bail out holds no more than one of them would.
size_t vorn_abandoned_count();
void vorn_release_abandoned(size_t kept);

template <class Step>
bool vorn_guard_resuming(Step&& step) {
    const size_t kept = vorn_abandoned_count();
    if (vorn_guard(std::forward<Step>(step))) return true;
    vorn_release_abandoned(kept);
    return false;
}

// For an internal function that asks about the call it was called from.
struct CallerArguments {
    std::optional<std::span<ValueRef>> arguments;  // nothing at the top level
    bool are_covered;  // by arguments of another call, in whose list the asker stands
};

CallerArguments vorn_caller_arguments();

// The paths of the files included so far, in order. The script itself is not among them.
Array vorn_included_files();

// Replaces the names of constants in a default value by their values, which can give notices.
void vorn_update_constant(ValueRef& slot);

}  // namespace kiv
