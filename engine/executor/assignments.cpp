// Assignment by value and by reference, the compound assignments, ++ and --.
#include "engine/core/errors.h"
#include "engine/executor/instructions.h"
#include "engine/value/operators.h"

namespace kiv {
namespace {

// The string grows with spaces up to the offset. An empty value stores a NUL. A string that cannot grow so
// far fails before the edit, since an output handler that the report runs must see it whole.
void assign_string_offset(const Variable& target, const Value& value) {
    Value& string = *target.locked();
    if (!string.is_string()) return;
    if (target.offset() < 0)
        return vorn_report_error(Level::warning, "Illegal string offset:  %d", target.offset());

    // Only the first byte of the value is stored: assigning "xyz" writes x. The type test is
    // repeated below to cover a target that changed during this conversion.
    const char byte = value.to_string()[0];
    const auto offset = static_cast<size_t>(target.offset());
    if (!string.is_string()) return;
    String::check_length(checked_sum(offset, 1));
    string.edit_string([&](String& text) {
        // With "abc" and offset 5, 6 - 3 = 3 spaces are appended and the last of them is
        // overwritten, which leaves two spaces before the new byte. An offset inside the string
        // appends nothing.
        if (offset >= text.size()) text.append(checked_sum(offset, 1) - text.size(), ' ');
        text.writable()[offset] = byte;
    });
}

void assign_overloaded_property(const Value& object, const Value& value) {
    if (!object.is_object()) return;
    const ClassEntry& owner = object.object_class();
    if (owner.handlers.property_set == nullptr) {
        vorn_fatal_error("Class '%s' does not support setting overloaded properties", owner.name.c_str());
    }
    owner.handlers.property_set(object, value);
}

void bind_reference(Place& target, Place& source) {
    // Two places that are all the holders of one Value need no copy to become aliases.
    if (source.variable().is_place()) {
        ValueRef& from = source.location();
        const ValueRef& to = target.location();
        // Binding a variable to itself only needs the flag. Separating first keeps holders that
        // share the Value by plain copy from becoming aliases too.
        if (&from == &to) return vorn_separate_value(from).set_is_ref(true);
        // After `$b = $a` both places hold one Value with a count of 2, so setting the flag is
        // enough. At a count of 3 some other holder would be made an alias as well, so that case
        // goes through take_reference.
        if (from.get() == to.get() && from->refcount() == 2) return from->set_is_ref(true);
    }
    // The source may live inside the target's old Value, which therefore goes last.
    ValueRef reference = source.take_reference();
    target.location() = std::move(reference);
}

// Addition and concatenation work directly on the separated target. Any other operator first
// computes its whole result from the old value, and only then is the target separated and
// overwritten, so an operand that is the target itself is still read unchanged.
void apply_in_place(Place& target, Opcode opcode, const Value& operand) {
    if (opcode == OP_ADD) return vorn_op_add_assign(vorn_separate_value(target.location()), operand);
    if (opcode == OP_CONCAT) return vorn_op_concat_assign(vorn_separate_value(target.location()), operand);
    Value result = apply_operator(opcode, *target.location(), operand);
    vorn_separate_value(target.location()) = std::move(result);
}

}  // namespace

void op_assign(Frame& frame, const Instruction& instruction) {
    Input value(frame, instruction.op2);
    Place target(frame, instruction.op1);
    switch (target.kind()) {
        case Variable::Kind::nowhere: break;
        case Variable::Kind::string_offset: assign_string_offset(target.variable(), *value); break;
        case Variable::Kind::overloaded:
            assign_overloaded_property(*target.variable().locked(), *value);
            break;
        // An ordinary place yields a snapshot of what it now holds. The cases above leave the
        // switch and yield null, even when the byte or property was stored.
        default:
            ValueRef& location = target.location();
            assign(location, value);
            return put_result(frame, instruction, Variable::snapshot(location));
    }
    put_result(frame, instruction, null_variable());
}

void op_assign_ref(Frame& frame, const Instruction& instruction) {
    Place source(frame, instruction.op2);
    Place target(frame, instruction.op1);
    // This test comes before the one for nowhere, so a special place on one side is reported even
    // if the other side leads nowhere.
    if (source.is_special() || target.is_special()) report_unreferenceable();
    if (source.is_nowhere() || target.is_nowhere()) return put_result(frame, instruction, null_variable());
    bind_reference(target, source);
    put_result(frame, instruction, Variable::snapshot(target.location()));
}

void op_compound_assign(Frame& frame, const Instruction& instruction) {
    Place target(frame, instruction.op1);
    if (target.is_special()) {
        vorn_fatal_error("Cannot use assign-op operators with overloaded objects nor string offsets");
    }
    if (target.is_nowhere()) {
        // No Input is made for the operand on this path, so it is discarded explicitly.
        discard(frame, instruction.op2);
        return put_result(frame, instruction, null_variable());
    }
    const Input operand(frame, instruction.op2);
    apply_in_place(target, operator_of_assignment(instruction.opcode), *operand);
    put_result(frame, instruction, Variable::snapshot(target.location()));
}

void op_increment(Frame& frame, const Instruction& instruction) {
    const Opcode opcode = instruction.opcode;
    const bool yields_old_value = opcode == OP_POST_INCREMENT || opcode == OP_POST_DECREMENT;
    const auto step =
        opcode == OP_PRE_INCREMENT || opcode == OP_POST_INCREMENT ? vorn_op_increment : vorn_op_decrement;

    Place target(frame, instruction.op1);
    if (target.is_special())
        vorn_fatal_error("Cannot increment/decrement overloaded objects nor string offsets");
    // A target that is nowhere reads as the uninitialized value. The step is skipped for it below,
    // so that shared value is never changed.
    ValueRef stand_in = executor.uninitialized;
    ValueRef& location = target.is_nowhere() ? stand_in : target.location();
    // The old value must be copied out before the step: with 5 in the variable, a post-increment
    // yields 5 and leaves 6. The pre forms take their snapshot after the step and yield 6.
    if (yields_old_value) put_result(frame, instruction, location->copy());
    // When the instruction marks the old value as dropped, this copy holds it through the step and
    // releases it on return, after the result is stored.
    const Value dropped =
        instruction.extended_as<OldValue>() == OldValue::dropped ? location->copy() : Value();
    if (!target.is_nowhere()) step(vorn_separate_value(location));
    if (!yields_old_value) put_result(frame, instruction, Variable::snapshot(location));
}

}  // namespace kiv
