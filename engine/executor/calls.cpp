// Sending arguments, calling, receiving the arguments and returning.
#include "engine/executor/constant_names.h"
#include "engine/executor/execution.h"
#include "engine/executor/instructions.h"
#include "engine/executor/internal_call.h"

namespace kiv {
namespace {

// With ask_callee the compiled code could not settle the matter, so the callee prepared earlier is
// asked about the parameter numbered op2. This works only between op_call_prepare and
// op_call_prepared, while the callee is still pending.
bool goes_by_reference(const Instruction& send) {
    const auto rule = send.extended_as<ArgumentRule>();
    if (rule == ArgumentRule::ask_callee) return pending_call_takes_reference(send.op2.number);
    return rule == ArgumentRule::by_reference;
}

[[noreturn]] void report_not_a_variable() {
    vorn_fatal_error("Only variables can be passed by reference");
}

// The marker for an uninitialized variable must not reach the callee as an argument, so a null
// goes in its place.
void send_by_value(Frame& frame, Operand operand) {
    Input argument(frame, operand);
    executor.arguments.push(is_uninitialized(*argument) ? ValueRef::null() : argument.take_stored());
}

// Serves the calls prepared with a null function. An overloaded place comes here unexamined, so
// both the object and its handler are checked before use. The handler leaves its result in the
// Call, from which it is taken.
Value call_overloaded_method(Value& object, std::span<ValueRef> arguments) {
    if (!object.is_object()) vorn_fatal_error("Call to a member function on a non-object");
    const ClassEntry& owner = object.object_class();
    if (owner.handlers.function_call == nullptr) {
        vorn_fatal_error("Class '%s' does not support overloaded method calls", owner.name.c_str());
    }
    Call call(owner.name.c_str(), arguments, &object);
    owner.handlers.function_call(object, call);
    return call.take_result();
}

// A user function only gets its frame here. The loop runs it, and its return finishes the call.
void call(Frame& frame, const Instruction& instruction, PendingCall callee) {
    // The arguments are the topmost values, as many as extended_value says. In `f(1, g(2, 3))` the
    // stack holds 1, 2, 3 when g is called; its count of 2 gives it 2 and 3, and the 1 stays for
    // f.
    const std::span arguments(executor.arguments.top() - instruction.extended_value,
                              executor.arguments.top());
    Slot* result = result_slot(frame, instruction);
    if (callee.function != nullptr && !callee.function->is_internal()) {
        if (callee.object && !callee.object->is_ref()) {
            vorn_report_error(Level::warning, "Problem with method call - please report this bug");
        }
        // The arguments stay on the stack, since op_receive_arg reads them through the frame while
        // the function runs.
        Frame::enter_function(&frame, *callee.function, arguments, std::move(callee.object), result);
        return;
    }
    // From here on the call is finished on the spot. An internal function is also told whether its
    // result is used, which a null result slot denies.
    Value value = callee.function != nullptr
                      ? call_internal(*callee.function, arguments, callee.object.get(), result != nullptr)
                      : call_overloaded_method(*callee.object, arguments);
    if (instruction.result.kind == OPERAND_TEMPORARY) {
        put_result(frame, instruction, std::move(value));
    } else {
        put_result(frame, instruction, Variable::result(std::move(value)));
    }
    // Cuts the stack back to the first argument, so that an outer call finds its own arguments on
    // top again.
    pop_arguments(arguments.data());
}

}  // namespace

// Sends a value that has no variable behind it, which a parameter by reference could not bind to.
// The rule is checked before the operand is read.
void op_send_value(Frame& frame, const Instruction& instruction) {
    if (goes_by_reference(instruction)) {
        vorn_fatal_error("Cannot pass parameter %u by reference", instruction.op2.number);
    }
    executor.arguments.push(Input(frame, instruction.op1).take_contents());
}

void op_send_variable(Frame& frame, const Instruction& instruction) {
    if (goes_by_reference(instruction)) return op_send_reference(frame, instruction);
    send_by_value(frame, instruction.op1);
}

// A special place, such as a string offset, has no location that could be shared with the callee,
// so it is refused before a reference is taken.
void op_send_reference(Frame& frame, const Instruction& instruction) {
    Place argument(frame, instruction.op1);
    if (argument.is_special()) report_not_a_variable();
    executor.arguments.push(argument.take_reference());
}

// A result can be a reference if it is one already, or has at most one holder besides its lock.
void op_send_call_result(Frame& frame, const Instruction& instruction) {
    if (!goes_by_reference(instruction) || frame.slot(instruction.op1).variable.is_special()) {
        return send_by_value(frame, instruction.op1);
    }
    Place argument(frame, instruction.op1);
    // A count of 2 is the lock and one holder, which may be bound. At 3 yet another holder shares
    // the value, and making it a reference would affect that one too.
    if (const Value& value = *argument.location(); !value.is_ref() && value.refcount() > 2)
        report_not_a_variable();
    executor.arguments.push(argument.take_reference());
}

// The function is looked up after its arguments were sent, and nothing was pushed on pending_calls
// for it. The name is used as the code holds it, without lowering its case.
void op_call_function(Frame& frame, const Instruction& instruction) {
    const String name = frame.code().literal(instruction.op1).as_string();
    FunctionRecord* function = vorn_find_function(name);
    if (function == nullptr) vorn_fatal_error("Unknown function:  %s()\n", name.c_str());
    call(frame, instruction, {function, {}});
}

// The callee is popped before the call, so that calls made while it runs work above the entries of
// the outer calls.
void op_call_prepared(Frame& frame, const Instruction& instruction) {
    call(frame, instruction, executor.pending_calls.pop());
}

// An argument that is a reference is bound whatever the parameter says, which is how `f(&$x)` works.
void op_receive_arg(Frame& frame, const Instruction& instruction) {
    Place parameter(frame, instruction.result);
    // Parameters count from 1 and arguments from 0: parameter 2 reads arguments[1]. With an
    // argument_count of 1 it takes its default, or else gets the warning, after which the function
    // goes on.
    const std::uint32_t number = instruction.op1.number;
    if (number <= frame.argument_count) {
        const ValueRef& argument = frame.arguments[number - 1];
        if (argument->is_ref()) {
            parameter.location() = argument;
        } else {
            Input value(Variable::snapshot(argument));
            assign(parameter.location(), value);
        }
    } else if (instruction.opcode == OP_RECEIVE_ARG_DEFAULT) {
        // A default can name constants, even inside an array, so it is resolved at each call that
        // falls back on it.
        Input value(resolve_literal(frame.code().literal(instruction.op2)));
        assign(parameter.location(), value);
    } else {
        vorn_report_error(Level::warning, "Missing argument %u for %s()\n", number,
                          vorn_active_function_name());
    }
}

void op_return(Frame& frame, const Instruction& instruction) {
    // Both conditions are needed: a function that returns by reference still gives a plain value
    // when the operand is no variable, as in `return 1;`.
    const bool by_reference = frame.code().returns_reference && instruction.op1.kind == OPERAND_VARIABLE;
    ValueRef value = by_reference ? Place(frame, instruction.op1).take_reference()
                                  : Input(frame, instruction.op1).take_stored();
    // The result is handed over before leave(), which ends the frame that the operand and the
    // result slot are reached through.
    frame.give_result(std::move(value));
    // A caller to be resumed goes on after its call instruction: a call at position 7 continues at
    // 8. Without a resume point the caller is left alone.
    if (frame.resume != nullptr) frame.caller->next = frame.caller->current + 1;
    frame.leave();
}

}  // namespace kiv
