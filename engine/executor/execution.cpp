/*
 * Readies the executor for a request, compiles and runs scripts, answers questions about the
 * running frame, and clears up afterwards. vorn_executor_activate comes first, since it reserves
 * the stacks that calls work on and saves the error_reporting that vorn_executor_deactivate puts
 * back. Global variables can be filled late: a registered fill runs once, when the whole table or
 * a deferred name is asked for. Code is executed only if it compiled, and the functions that run
 * it report a failed compilation to their caller.
 */
#include "engine/executor/execution.h"

#include "engine/compiler/compile.h"
#include "engine/core/unit_state.h"
#include "engine/executor/error_handler.h"
#include "engine/executor/loop.h"
#include "engine/executor/scope.h"

namespace kiv {
namespace {

// The one list of the executor's stacks. They differ in type, so the action must be generic; a
// stack missing here would be neither reserved, trimmed nor released.
template <class Action>
void for_each_stack(Action action) {
    action(executor.frames);
    action(executor.arguments);
    action(executor.pending_calls);
}

// Holds no data: the stacks belong to the executor, and this object ties the release of their
// memory to its own end.
struct Stacks {
    ~Stacks() {
        for_each_stack([](auto& stack) { stack.release(); });
    }

    void reserve() const {
        for_each_stack([](auto& stack) { stack.reserve(); });
    }
};

ProcessLocal<Stacks> stacks;

using DeferredFill = void (*)();

// Set only during a request.
constinit DeferredFill deferred_fill = nullptr;

constinit Value uninitialized_value;
constinit Long saved_error_reporting = 0;

// Holders that the last request left to the sweep are still in the count.
void renew_uninitialized_value() {
    // Detached first, because the assignment below would otherwise release the old holder against
    // the count of the Value just rebuilt in the same storage.
    executor.uninitialized.detach();
    executor.uninitialized = ValueRef::holding(*std::construct_at(&uninitialized_value));
}

}  // namespace

void vorn_executor_activate() {
    stacks->reserve();
    renew_uninitialized_value();
    executor.ticks_count = 0;
    saved_error_reporting = engine_settings.error_reporting;
    deferred_fill = nullptr;
}

// What bailouts abandoned goes before the global variables, as the locals of a function that returns would.
void vorn_executor_deactivate() {
    executor.release_abandoned(0);
    executor.abandoned = {};
    // The table is reached directly, so that a fill still waiting is not run just to be cleared.
    global_scope().table()->clear();
    vorn_clear_error_handlers();
    deferred_fill = nullptr;
    engine_settings.error_reporting = saved_error_reporting;
    for_each_stack([](auto& stack) {
        stack.trim();
        stack.reserve();
    });
}

size_t vorn_abandoned_count() {
    return executor.abandoned.size();
}

// `kept` is the number of entries that stay: with 5 abandoned and 3 kept, 2 are released.
void vorn_release_abandoned(size_t kept) {
    executor.release_abandoned(kept);
}

// True means that the file compiled, whatever the script did then. The shared pointer keeps the
// code alive while it runs.
bool vorn_run_script(FileHandle& file) {
    const std::shared_ptr<OpArray> code = vorn_compile_file(file);
    if (code) vorn_execute(*code);
    return code != nullptr;
}

Status vorn_eval_string(const String& code, const String& description) {
    const std::shared_ptr<OpArray> compiled = vorn_compile_string(code, description);
    if (compiled) vorn_execute(*compiled);
    return compiled ? Status::ok : Status::failed;
}

// The text becomes a return statement: `1 + 2` is compiled as `return 1 + 2 ;`. No value means
// that it did not compile, while an expression that yields null gives a null Value.
std::optional<Value> vorn_eval_expression(const String& code, const String& description) {
    const std::shared_ptr<OpArray> compiled =
        vorn_compile_string(String::concat({"return ", code, " ;"}), description);
    if (!compiled) return std::nullopt;
    return vorn_execute(*compiled).into_contents();
}

Array& vorn_global_symbol_table() {
    vorn_reach_deferred_globals();
    return *global_scope().table();
}

Array& vorn_active_symbol_table() {
    return *active_scope_in_full().table();
}

// Does not run the fill, so deferred names can be absent; vorn_find_global finds those.
Array& vorn_global_symbol_table_by_name() {
    return *global_scope().table();
}

ValueRef* vorn_find_global(std::string_view name) {
    if (deferred_fill != nullptr && vorn_is_deferred_global(name)) vorn_reach_deferred_globals();
    return global_scope().table()->find(name);
}

// Replaces a fill that is still waiting, without running it.
void vorn_defer_globals(void (*fill)()) {
    deferred_fill = fill;
}

// The fill is let go first, since what it builds may be where the next use comes from.
void vorn_reach_deferred_globals() {
    if (deferred_fill != nullptr) std::exchange(deferred_fill, nullptr)();
}

bool vorn_is_executing() {
    return executor.frame != nullptr;
}

const char* vorn_active_function_name() {
    const Frame* frame = executor.frame;
    // An internal function that calls back into the script stays recorded while the script's frame
    // runs, so it gives the name only if its frame is the running one.
    if (executor.internal_call != nullptr && executor.internal_call->frame == frame)
        return executor.internal_call->name;
    return frame != nullptr && frame->function != nullptr ? frame->code().function_name.c_str() : "main";
}

const char* vorn_executed_file_name() {
    return vorn_is_executing() ? executor.frame->code().file_name : "[no active file]";
}

Long vorn_executed_line() {
    return vorn_is_executing() ? executor.frame->current->line : 0;
}

// Must be called from within an internal function, as internal_call is not checked for null. The
// flag tells whether values lie between the outer call's arguments and those of the asking one. If
// the outer call has 2 at positions 0 and 1, an asking call that starts at 2 gives false; inside
// `f(1, ...)` the 1 takes position 2, the start moves to 3, and the flag is true.
CallerArguments vorn_caller_arguments() {
    const InternalCall& asking = *executor.internal_call;
    const std::optional<std::span<ValueRef>> arguments = running_arguments(asking.outer);
    const ValueRef* end = arguments ? std::to_address(arguments->end()) : executor.arguments.bottom();
    return {arguments, end != asking.arguments.data()};
}

}  // namespace kiv
