// Finding variables, elements and properties, for every use; and isset and unset.
#include "engine/executor/element_key.h"
#include "engine/executor/execution.h"
#include "engine/executor/instructions.h"
#include "engine/executor/scope.h"

namespace kiv {
namespace {

using Kind = Variable::Kind;

// Settles the argument mode by asking the pending call, so the code below never meets that mode.
FetchMode mode_of(const Instruction& fetch) {
    const FetchMode mode = fetch_mode(fetch.opcode);
    if (mode != FetchMode::argument) return mode;
    return pending_call_takes_reference(fetch.extended_value) ? FetchMode::write : FetchMode::read;
}

// Unset does not count as writing, because looking for something to remove must not create it.
constexpr bool writes(FetchMode mode) {
    return mode == FetchMode::write || mode == FetchMode::read_write;
}

// Write mode creates what is missing in silence, and isset merely asks. Read-write mode is among
// those that report: $n += 1 without an $n gives a notice first and creates it afterwards.
constexpr bool reports_absence(FetchMode mode) {
    return mode != FetchMode::write && mode != FetchMode::isset;
}

// What a fetch gives when its container has no such thing as a member.
Variable no_member(FetchMode mode) {
    // A write gets a Variable that leads nowhere, which fetch_from_container hands down the rest
    // of a chain without another message.
    return writes(mode) ? Variable::nowhere() : null_variable();
}

// An unset is about to remove something from the Value, which must therefore be the holder's own.
Variable found_for_reading(ValueRef& location, FetchMode mode) {
    if (mode == FetchMode::unset) vorn_separate_value(location);
    return Variable::snapshot(location);
}

// Nothing for a missing member that the mode reports. The caller does that, and then, in read-write mode,
// starts again in write mode, because the error handler may have changed anything.
std::optional<Variable> fetch_member(Array& table, KeyView key, FetchMode mode) {
    ValueRef* found = table.find(key);
    if (found != nullptr) return writes(mode) ? Variable::element(*found) : found_for_reading(*found, mode);
    // Past this line the mode is write or isset, so a missing member is either added or given as
    // null, and the table stays as it was for isset.
    if (reports_absence(mode)) return std::nullopt;
    return writes(mode) ? Variable::element(table.add_absent(key, executor.uninitialized)) : null_variable();
}

// Null, false and the empty string turn into whatever container a write needs.
bool is_blank(const Value& value) {
    // The string "0" and the number 0 are not blank, so a write into them does not replace them.
    return value.is_null() || value.is_false() || (value.is_string() && value.as_view().empty());
}

void report_undefined_variable(const char* name) {
    vorn_report_error(Level::notice, "Undefined variable:  %s", name);
}

Variable fetch_local(Frame& frame, LocalNumber local, FetchMode mode) {
    ValueRef* found = frame.find_local(local);
    if (found == nullptr && reports_absence(mode)) {
        report_undefined_variable(frame.routine->local_names[local].view().data());
    }
    // local_for_writing looks the variable up again, because the error handler may have created it
    // since the search above.
    if (writes(mode)) return Variable::local(local, frame.local_for_writing(local));
    return found != nullptr ? found_for_reading(*found, mode) : null_variable();
}

// A computed name can be that of a deferred global.
Array& table_of(Frame& frame, FetchScope scope) {
    if (scope == FETCH_STATIC) return frame.static_variables();
    // For a function, own_scope moves the locals to a Scope, so a computed name costs more than a
    // numbered local.
    const Scope& found = scope == FETCH_GLOBAL ? global_scope() : frame.own_scope();
    // Comparing addresses also catches a frame whose own scope is the global one.
    if (&found == &global_scope()) vorn_reach_deferred_globals();
    return *found.table();
}

// The second pass ends the recursion, since in write mode fetch_member adds what is missing and
// always gives a Variable.
Variable fetch_named(Array& table, const String& name, FetchMode mode) {
    if (std::optional<Variable> found = fetch_member(table, name, mode)) return std::move(*found);
    report_undefined_variable(name.c_str());
    return writes(mode) ? fetch_named(table, name, FetchMode::write) : null_variable();
}

// The message goes by the type of the operand, so the string "7" is an undefined index.
void report_undefined_element(const Value& operand, const Key& key) {
    if (operand.is_string() || operand.is_null()) {
        vorn_report_error(Level::notice, "Undefined index:  %s", key.to_string().c_str());
    } else {
        vorn_report_error(Level::notice, "Undefined offset:  %d", key.index());
    }
}

// Gives nothing only when a missing key has been reported. The caller then answers null, or starts
// again in write mode.
std::optional<Variable> fetch_from_array(Array& table, const Value* operand, FetchMode mode) {
    if (operand == nullptr) {
        // Outside the writing modes `[]` gives null in silence and appends nothing.
        return writes(mode) ? Variable::element(table.append(executor.uninitialized)) : null_variable();
    }
    const std::optional<Key> key = element_key(*operand);
    if (!key) {
        vorn_report_error(Level::warning, "Illegal offset type");
        // This is an answer and not nothing, or a read-write fetch would start again and warn
        // twice.
        return no_member(mode);
    }
    std::optional<Variable> found = fetch_member(table, *key, mode);
    // The table is not touched after the report, which can run an error handler that changes it.
    if (!found) report_undefined_element(*operand, *key);
    return found;
}

// A null `key` stands for `[]`.
Variable fetch_element(Place& container, const Value* key, FetchMode mode) {
    ValueRef& location = container.location();
    // This builds nested arrays step by step. With $a null, $a['x']['y'] = 1 first makes $a an
    // array with a blank 'x', and the next fetch makes 'x' an array in turn.
    if (writes(mode) && is_blank(*location)) vorn_separate_value(location) = Array();
    // Separation comes before anything inside is pointed at, or the write would show through the
    // other holders of the same Value.
    if (writes(mode) && (location->is_array() || location->is_string())) vorn_separate_value(location);

    if (location->is_array()) {
        if (std::optional<Variable> found = fetch_from_array(location->table(), key, mode))
            return std::move(*found);
        // The restart goes from the container and not from the table, because the error handler
        // may have put something else in its place.
        return writes(mode) ? fetch_element(container, key, FetchMode::write) : null_variable();
    }
    if (location->is_string()) {
        if (key == nullptr) vorn_fatal_error("[] operator not supported for strings");
        // The offset is not compared with the length of the string here; that is left to whoever
        // uses the Variable.
        return Variable::string_offset(location, key->to_long());
    }
    // A number or true ends up here. Writing into it warns and leads nowhere, while reading from
    // it gives null in silence.
    if (writes(mode)) vorn_report_error(Level::warning, "Cannot use a scalar value as an array");
    return no_member(mode);
}

// Plain writes depend on the setter; the other modes, read-write included, depend on the getter.
bool is_overloaded(const Value& object, FetchMode mode) {
    const OverloadHandlers& handlers = object.object_class().handlers;
    return mode == FetchMode::write ? handlers.property_set != nullptr : handlers.property_get != nullptr;
}

Variable fetch_property(Place& container, const Value& name, FetchMode mode) {
    ValueRef& location = container.location();
    // Tested before anything else, so the properties table of an overloaded object is not
    // searched.
    if (location->is_object() && is_overloaded(*location, mode)) return Variable::overloaded(location);
    if (writes(mode) && is_blank(*location)) vorn_separate_value(location) = vorn_init_object();
    // Unlike an element of a scalar, a property of one gives no message, even for a write.
    if (!location->is_object()) return no_member(mode);
    if (!name.is_string()) return fetch_property(container, name.to_string(), mode);

    // The name is held across the report below, since the second pass needs it again.
    const String text = name.as_string();
    Array& properties = (writes(mode) ? vorn_separate_value(location) : *location).table();
    if (std::optional<Variable> found = fetch_member(properties, text, mode)) return std::move(*found);
    vorn_report_error(Level::notice, "Undefined property:  %s", text.c_str());
    return writes(mode) ? fetch_property(container, text, FetchMode::write) : null_variable();
}

// What the fetches of elements and of properties have in common.
template <class Fetch>
void fetch_from_container(Frame& frame, const Instruction& instruction, Fetch fetch) {
    Place container(frame, instruction.op1);
    // The key is discarded although nothing uses it, so that its operand is still consumed. With
    // $n at 5, $n['a']['b'] = 1 warns at 'a', and the fetches after it pass here quietly.
    if (container.is_nowhere()) {
        discard(frame, instruction.op2);
        return put_result(frame, instruction, Variable::nowhere());
    }
    const Input key(frame, instruction.op2);
    const FetchMode mode = mode_of(instruction);
    switch (container.kind()) {
        // A single byte has no members, so a read gives null and a write leads nowhere.
        case Kind::string_offset: return put_result(frame, instruction, no_member(mode));
        case Kind::overloaded: return put_result(frame, instruction, std::move(container.variable()));
        default: return put_result(frame, instruction, fetch(container, *key, mode));
    }
}

}  // namespace

void op_fetch_variable(Frame& frame, const Instruction& instruction) {
    const FetchMode mode = mode_of(instruction);
    // A variable with a number is found through its location, which spares a function the move to
    // a Scope.
    if (const LocalNumber local = frame.routine->local_named_by(instruction); local != no_local) {
        return put_result(frame, instruction, fetch_local(frame, local, mode));
    }
    const String name = Input(frame, instruction.op1)->to_string();
    const auto scope = instruction.op2.as<FetchScope>();
    Array& table = table_of(frame, scope);
    // The entry of a static variable can still be its default value with names of constants in it,
    // so these are replaced before anything sees the value.
    if (ValueRef* initial = scope == FETCH_STATIC ? table.find(name) : nullptr)
        vorn_update_constant(*initial);
    put_result(frame, instruction, fetch_named(table, name, mode));
}

void op_fetch_element(Frame& frame, const Instruction& instruction) {
    fetch_from_container(frame, instruction, [&](Place& container, const Value& key, FetchMode mode) {
        // An unused second operand means `[]`, which fetch_element knows by the null pointer.
        return fetch_element(container, instruction.op2.is_used() ? &key : nullptr, mode);
    });
}

void op_fetch_property(Frame& frame, const Instruction& instruction) {
    fetch_from_container(frame, instruction, fetch_property);
}

// Always reads: an operand that is no array gives null in silence, while a missing key is reported
// and then gives null.
void op_fetch_element_of_temp(Frame& frame, const Instruction& instruction) {
    const Input array(frame, instruction.op1);
    if (!array->is_array()) return put_result(frame, instruction, null_variable());
    const Value& key = frame.code().literal(instruction.op2);
    put_result(frame, instruction,
               fetch_from_array(array->table(), &key, FetchMode::read).value_or(null_variable()));
}

void op_isset_or_empty(Frame& frame, const Instruction& instruction) {
    const auto test = [&](const Value& value) {
        return passes_isset_test(instruction.op2.as<IssetKind>(), value);
    };
    Variable variable = take_variable(frame, instruction.op1);
    if (variable.kind() != Kind::string_offset)
        return put_result(frame, instruction, test(*Input(std::move(variable))));
    // A string offset has no Value of its own to test, so its byte is made into one. Where there
    // is no byte, null is tested.
    const std::optional<String> byte = read_string_offset(variable);
    put_result(frame, instruction, test(byte ? Value(*byte) : Value()));
}

void op_unset_variable(Frame& frame, const Instruction& instruction) {
    const String name = Input(frame, instruction.op1)->to_string();
    // The search comes first because own_scope would move a function's locals to a Scope even if
    // there were nothing to remove.
    if (frame.find_variable(name) != nullptr) frame.own_scope().table()->remove(name);
}

void op_unset_element(Frame& frame, const Instruction& instruction) {
    Place container(frame, instruction.op1);
    const Input operand(frame, instruction.op2);
    if (container.is_special() || !container.location()->has_table()) return;
    if (const std::optional<Key> key = element_key(*operand)) {
        // The table is changed in place, without separation here: found_for_reading has done that
        // for a container fetched in unset mode.
        container.location()->table().remove(*key);
    } else {
        vorn_report_error(Level::warning, "Illegal offset type in unset");
    }
}

}  // namespace kiv
