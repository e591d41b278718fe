// Finding what a call calls before its arguments are evaluated, and making objects.
#include "engine/core/errors.h"
#include "engine/executor/instructions.h"

namespace kiv {
namespace {

// Lookups by this name ignore case: `Foo` and `foo` both become `foo` before the function, method
// or class is searched for.
String take_lower_case_name(Frame& frame, Operand operand) {
    return vorn_lowercase_bytes(Input(frame, operand)->to_string());
}

// Passes a found function through and ends the script on null. A null function in a PendingCall is
// thus left to mean a call that the object's class handles itself.
FunctionRecord* existing(FunctionRecord* function, const String& name) {
    if (function == nullptr) vorn_fatal_error("Call to undefined function:  %s()", name.c_str());
    return function;
}

// The caller's $this is handed on, whatever its class.
PendingCall prepare_class_method(Frame& frame, const String& class_name, const String& name) {
    const ClassEntry* owner = vorn_find_class(class_name);
    if (owner == nullptr) vorn_fatal_error("Undefined class name '%s'", class_name.c_str());
    // Where no `this` is set the call still goes ahead, with an empty object.
    const ValueRef* self = frame.find_variable("this");
    return {existing(owner->function_table.find(name), name), self != nullptr ? *self : ValueRef()};
}

// The object becomes a reference, and stays one after the call.
PendingCall prepare_method(Place& place, const String& name) {
    // The null function sends call() to call_overloaded_method, which checks the object, as
    // nothing here has looked at it.
    if (place.kind() == Variable::Kind::overloaded) return {nullptr, place.variable().locked()};
    if (place.is_nowhere() || place.is_special() || !place.location()->is_object()) {
        vorn_fatal_error("Call to a member function on a non-object");
    }
    ValueRef& object = place.location();
    const ClassEntry& owner = vorn_separate_value(object).object_class();
    // A class with this handler gets its method calls through it, so its function table is not
    // searched, and the object is handed on without becoming a reference.
    if (owner.handlers.function_call != nullptr) return {nullptr, object};
    return {existing(owner.function_table.find(name), name), vorn_make_reference(object)};
}

PendingCall prepare(Frame& frame, const Instruction& instruction) {
    const auto kind = instruction.extended_as<CallKind>();
    // A constructor is the method that bears the class's own name, so op2 is not read.
    if (kind == CallKind::constructor) {
        Place object(frame, instruction.op1);
        return prepare_method(object, vorn_lowercase_bytes(object.location()->object_class().name));
    }
    const String name = take_lower_case_name(frame, instruction.op2);
    if (kind == CallKind::function) return {existing(vorn_find_function(name), name), {}};
    if (kind == CallKind::class_method) {
        return prepare_class_method(frame, frame.code().literal(instruction.op1).as_string(), name);
    }
    Place object(frame, instruction.op1);
    return prepare_method(object, name);
}

}  // namespace

// The callee waits on a stack because arguments can hold calls of their own: in `$a->f($b->g())` f
// is pushed, then g, and g is popped first.
void op_call_prepare(Frame& frame, const Instruction& instruction) {
    executor.pending_calls.push(prepare(frame, instruction));
}

void op_new(Frame& frame, const Instruction& instruction) {
    const String name = take_lower_case_name(frame, instruction.op1);
    ClassEntry* object_class = vorn_find_class(name);
    if (object_class == nullptr) vorn_fatal_error("Cannot instantiate non-existent class:  %s", name.c_str());
    ValueRef object = vorn_init_object_of_class(*object_class);
    // call() warns about an object that is no reference when it enters a user function, so a new
    // object is one from the start.
    object->set_is_ref(true);
    put_result(frame, instruction, Variable::result(std::move(object)));
}

// Without a constructor the arguments are not evaluated either.
void op_jump_if_no_constructor(Frame& frame, const Instruction& instruction) {
    // A class with a function_call handler does not jump, since prepare_method hands its
    // constructor call to that handler.
    const ClassEntry& object_class = frame.slot(instruction.op1).variable.locked()->object_class();
    if (object_class.handlers.function_call == nullptr &&
        !object_class.function_table.contains(object_class.name)) {
        frame.jump(instruction.op2.number);
    }
}

}  // namespace kiv
