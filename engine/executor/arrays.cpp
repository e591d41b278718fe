// Array literals and foreach.
#include "engine/core/errors.h"
#include "engine/executor/element_key.h"
#include "engine/executor/instructions.h"

namespace kiv {
namespace {

// The loop moves the table's own cursor, so it must not share the table with a copy.
ValueRef take_foreach_subject(Frame& frame, const Instruction& instruction) {
    if (instruction.extended_value != 0) {
        Place subject(frame, instruction.op1);
        if (subject.is_nowhere() || subject.is_special()) return ValueRef::null();
        vorn_separate_value(subject.location());
        return subject.location();
    }
    if (instruction.op1.kind != OPERAND_VARIABLE || frame.slot(instruction.op1).variable.is_special()) {
        return Input(frame, instruction.op1).take_stored();
    }
    ValueRef subject = std::move(take_variable(frame, instruction.op1).locked());
    vorn_separate_value(subject);
    return subject;
}

}  // namespace

void op_array_init(Frame& frame, const Instruction& instruction) {
    put_result(frame, instruction, Array());
    if (instruction.op1.is_used()) op_array_add_element(frame, instruction);
}

void op_array_add_element(Frame& frame, const Instruction& instruction) {
    const Input operand(frame, instruction.op2);
    ValueRef element = instruction.extended_value != 0 ? Place(frame, instruction.op1).take_reference()
                                                       : Input(frame, instruction.op1).take_stored();
    Array& array = frame.slot(instruction.result).temporary.table();
    if (!instruction.op2.is_used()) {
        array.append(std::move(element));
        return;
    }
    // Unlike `$a[true]`, a literal silently drops an element whose key is a boolean or a resource.
    const std::optional<Key> key = element_key(*operand);
    if (key && !operand->is_bool() && !operand->is_resource()) array.set(*key, std::move(element));
}

void op_foreach_start(Frame& frame, const Instruction& instruction) {
    ValueRef subject = take_foreach_subject(frame, instruction);
    if (subject->has_table()) subject->table().rewind();
    put_result(frame, instruction, Variable::result(std::move(subject)));
}

// A subject that is a reference is live: the body can change it, even into something that is no array.
void op_foreach_next(Frame& frame, const Instruction& instruction) {
    const Value& subject = *frame.slot(instruction.op1).variable.locked();
    if (!subject.has_table()) {
        vorn_report_error(Level::warning, "Invalid argument supplied for foreach()");
        return frame.jump(instruction.op2.number);
    }
    const ValueRef* element = subject.table().cursor_value();
    if (element == nullptr) return frame.jump(instruction.op2.number);
    Array pair;
    pair.append(*element);
    pair.append(Key(subject.table().cursor_key()));
    subject.table().forward();
    put_result(frame, instruction, std::move(pair));
}

}  // namespace kiv
