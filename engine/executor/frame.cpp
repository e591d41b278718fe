/*
 * Enters frames for files, finds and creates locals, and takes frames apart when they end or a
 * bailout passes them. A lookup goes from the cached location to the table of the Scope, if there
 * is one, and a write creates what is still missing. The move from storage to a Scope goes one way
 * for the life of a frame. Bailouts move what they pass into the executor's abandoned list, from
 * which it is released later.
 */
#include "engine/executor/frame.h"

#include <iterator>

#include "engine/executor/scope.h"
#include "engine/module/running_script.h"

namespace kiv {

// Code that was compiled in an earlier request has yet to have its deferred globals filled in.
Frame& Frame::enter_file(OpArray& code, Slot* result) {
    if (code.names_deferred_globals) vorn_reach_deferred_globals();
    // Must be asked before push, which makes the new frame the running one. At the top level the
    // span is empty with a null pointer, which is how running_arguments later tells it from a call
    // without arguments.
    const std::span<ValueRef> arguments =
        running_arguments(executor.internal_call).value_or(std::span<ValueRef>());
    Scope& scope = active_scope();
    Routine& routine = routine_of(code);
    Frame& frame = push(executor.frame, routine, nullptr, result);
    std::fill(&frame.at<ValueRef*>(routine.locations_offset), &frame.at<ValueRef*>(routine.storage_offset),
              unbound());
    frame.arguments = arguments.data();
    frame.argument_count = static_cast<std::uint32_t>(arguments.size());
    scope.attach(frame);
    // Needs the scope attached, since find_local and create_local would otherwise use the frame's
    // storage.
    frame.add_globals_variable();
    return frame;
}

void Frame::add_globals_variable() {
    if (routine->globals_local == no_local || find_local(routine->globals_local) != nullptr) return;
    create_local(routine->globals_local, Value::sharing(global_scope().table()))->set_is_ref(true);
}

// A file or an eval string has borrowed both its Scope and its arguments.
void Frame::leave_scope() {
    scope->detach(*this);
    if (function == nullptr) return;
    delete scope;
    pop_arguments(arguments);
}

// A file or an eval string holds nothing of its own: its Scope and its arguments are borrowed.
void Frame::abandon() {
    // Cutting back only moves the top of the stack, so the fields of this frame can still be read
    // below.
    executor.frames.cut_back(reinterpret_cast<std::byte*>(this));
    executor.frame = caller;
    if (scope == nullptr) {
        std::ranges::move(storage(), storage_end, std::back_inserter(executor.abandoned));
        return;
    }
    scope->detach(*this);
    if (function == nullptr) return;
    executor.abandoned.emplace_back(Value::sharing(scope->give_up_table()));
    delete scope;
}

void ExecutorState::abandon_calls(ValueRef* first_argument, PendingCall* first_pending) {
    std::ranges::move(first_argument, arguments.top(), std::back_inserter(abandoned));
    // The entries are forgotten without being destroyed, which is right only because their
    // contents have just been moved out.
    arguments.cut_back(first_argument);
    for (PendingCall* pending = first_pending; pending != pending_calls.top(); ++pending) {
        if (pending->object) abandoned.push_back(std::move(pending->object));
    }
    pending_calls.cut_back(first_pending);
}

// Releasing a Value runs no script code, so nothing is abandoned meanwhile.
void ExecutorState::release_abandoned(size_t kept) {
    while (abandoned.size() > kept) abandoned.pop_back();
}

ValueRef* Frame::find_local(LocalNumber local) {
    ValueRef*& location = locations()[local];
    if (location != unbound()) return location;
    ValueRef* found = scope != nullptr ? scope->table()->find(routine->local_names[local]) : nullptr;
    if (found != nullptr) location = found;
    // A miss is not cached, so a variable that later enters the table by name is still found.
    return found;
}

ValueRef& Frame::local_for_writing(LocalNumber local) {
    ValueRef* found = find_local(local);
    return found != nullptr ? *found : create_local(local, executor.uninitialized);
}

// The local must not exist yet: storage has one place for each local.
ValueRef& Frame::create_local(LocalNumber local, ValueRef value) {
    ValueRef* location = scope != nullptr
                             ? &scope->table()->add_absent(routine->local_names[local], std::move(value))
                             : std::construct_at(storage_end++, std::move(value));
    locations()[local] = location;
    return *location;
}

ValueRef* Frame::find_variable(KeyView name) {
    if (scope != nullptr) return scope->table()->find(name);
    const LocalNumber* local = routine->local_numbers.find(name);
    return local != nullptr ? find_local(*local) : nullptr;
}

Scope& Frame::own_scope() {
    if (scope != nullptr) return *scope;
    // Lists the locals by their place in storage, so that the table keeps the order of creation.
    // If local 2 was created first and local 0 second, by_age is {2, 0}.
    std::vector<LocalNumber> by_age(storage_end - storage());
    for (LocalNumber local = 0; const ValueRef* location : locations()) {
        if (location != unbound()) by_age[location - storage()] = local;
        ++local;
    }
    (new Scope)->attach(*this);
    for (const LocalNumber local : by_age) create_local(local, std::move(*locations()[local]));
    // The boxes were moved out, so the storage now counts as empty.
    storage_end = storage();
    return *scope;
}

Array& Frame::static_variables() {
    ArrayRef& table = function != nullptr ? function->static_variables : routine->code.static_variables;
    if (!table) table = ArrayRef(Array());
    return *table;
}

std::optional<std::span<ValueRef>> running_arguments(const InternalCall* internal_call) {
    const Frame* frame = executor.frame;
    // An internal call counts only while the frame that made it is running; inside a newer frame,
    // that frame's arguments are the answer.
    if (internal_call != nullptr && internal_call->frame == frame) return internal_call->arguments;
    if (frame == nullptr || frame->arguments == nullptr) return std::nullopt;
    return std::span(frame->arguments, frame->argument_count);
}

}  // namespace kiv
