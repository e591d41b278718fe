// Compiling calls, their arguments and `new`.
//
// A function that is declared above its call is known, and its by-reference parameters are dealt with here.
// Every other callee is found by OP_CALL_PREPARE and asked at run time.
#include "engine/compiler/compiler.h"
#include "engine/core/host.h"

namespace kiv {

// Opens a call whose callee is unknown. The empty entry in calls_ makes the arguments ask at run
// time, and its unused name makes end_function_call emit OP_CALL_PREPARED.
void Compiler::emit_call_prepare(CallKind kind, Operand owner, Operand name) {
    code_.emit(OP_CALL_PREPARE, owner, name).extended_value = static_cast<std::uint32_t>(kind);
    calls_.emplace_back();
}

void Compiler::begin_function_call(std::string_view name) {
    const String key = vorn_lowercase_bytes(intern(name));
    const FunctionRecord* callee = vorn_find_function(key);
    // Misses are logged too, as an empty optional; a hit keeps its own copy of the parameter
    // rules.
    if (log_ != nullptr) {
        log_->events.emplace_back(CompileLog::FunctionLookup{
            key, callee ? std::optional(std::vector(callee->arg_types.begin(), callee->arg_types.end()))
                        : std::nullopt});
    }
    if (callee != nullptr) {
        // Emits nothing yet: the name waits in the open call until end_function_call puts it into
        // OP_CALL_FUNCTION.
        calls_.push_back({*callee, constant(key)});
    } else {
        emit_call_prepare(CallKind::function, {}, constant(key));
    }
}

void Compiler::begin_dynamic_function_call() {
    // Must look before end_variable_parse, which uses up the queued fetches. `$f()` calls the
    // function named in the variable, `$o->m()` a method.
    if (fetch_kind(queued_fetches_.back().opcode) != FetchKind::property) {
        return emit_call_prepare(CallKind::function, {}, end_variable_parse(FetchMode::read));
    }
    // What looked like a property is the name of a method.
    end_variable_parse(FetchMode::write);
    // The property fetch just emitted becomes the prepare: its operands stay, as the object and
    // the method's name, and only the result is dropped.
    Instruction& prepare = code_.last();
    prepare.opcode = OP_CALL_PREPARE;
    prepare.result = {};
    prepare.extended_value = static_cast<std::uint32_t>(CallKind::method);
    calls_.emplace_back();
}

void Compiler::begin_class_function_call(std::string_view class_name, Operand function_name) {
    String key = vorn_lowercase_bytes(class_name);
    // `parent` is replaced by the class's name while compiling, so it needs a class that has one.
    if (key == "parent") {
        if (parent_class_name_.empty()) vorn_compile_error("No parent class available");
        key = parent_class_name_;
    }
    emit_call_prepare(CallKind::class_method, constant(key), function_name);
}

// Must run once for each argument, before its emit_send, which takes the argument's number from
// the count. Counting first makes the numbers start at 1.
ArgumentRule Compiler::begin_argument() {
    OpenCall& call = calls_.back();
    ++call.argument_count;
    if (!call.callee) return ArgumentRule::ask_callee;
    return takes_by_reference(call.callee->arg_types, call.argument_count) ? ArgumentRule::by_reference
                                                                           : ArgumentRule::by_value;
}

void Compiler::emit_send(Opcode opcode, Operand value, ArgumentRule rule) {
    code_.emit(opcode, value, Operand::immediate(calls_.back().argument_count)).extended_value =
        static_cast<std::uint32_t>(rule);
}

void Compiler::emit_pass_value(Operand value) {
    const ArgumentRule rule = begin_argument();
    // A call's result is let through even for a by-reference parameter; the rule travels with the
    // instruction for the executor.
    if (value.kind == OPERAND_VARIABLE) return emit_send(OP_SEND_CALL_RESULT, value, rule);
    if (rule == ArgumentRule::by_reference) vorn_compile_error("Only variables can be passed by reference");
    emit_send(OP_SEND_VALUE, value, rule);
}

// The rule has to be known before the variable's parse ends, as it picks the fetch mode: read for
// a value, write for a reference. With an unknown callee the fetch carries the argument's number,
// so that the choice can be made at run time.
void Compiler::emit_pass_variable() {
    const ArgumentRule rule = begin_argument();
    switch (rule) {
        case ArgumentRule::by_value:
            return emit_send(OP_SEND_VARIABLE, end_variable_parse(FetchMode::read), rule);
        case ArgumentRule::by_reference:
            return emit_send(OP_SEND_REFERENCE, end_variable_parse(FetchMode::write), rule);
        case ArgumentRule::ask_callee:
            return emit_send(OP_SEND_VARIABLE,
                             end_variable_parse(FetchMode::argument, calls_.back().argument_count), rule);
    }
}

// In spite of the warning's words the argument goes by reference.
void Compiler::emit_pass_reference(Operand variable) {
    if (!engine_settings.allow_call_time_pass_reference) {
        const std::optional<FunctionRecord>& callee = calls_.back().callee;
        vorn_report_error(
            Level::compile_warning,
            "Call-time pass-by-reference has been deprecated - argument passed by value;  If you would like "
            "to pass it by reference, modify the declaration of %s().  If you would like to enable call-time "
            "pass-by-reference, you can set allow_call_time_pass_reference to true in your INI file.  "
            "However, future versions may not support this any longer. ",
            callee ? callee->name : "[runtime function name]");
    }
    // Called for its counting alone; the rule it gives is ignored, as the call itself asked for a
    // reference.
    begin_argument();
    emit_send(OP_SEND_REFERENCE, variable, ArgumentRule::by_reference);
}

Operand Compiler::end_function_call() {
    // A reference into calls_, so the entry may be popped only after the instruction has been
    // emitted.
    const OpenCall& call = calls_.back();
    const Opcode opcode = call.name.is_used() ? OP_CALL_FUNCTION : OP_CALL_PREPARED;
    const Operand result = code_.emit_variable(opcode, call.name, {}, call.argument_count);
    calls_.pop_back();
    return result;
}

// Without a constructor the arguments are jumped over as well.
Label Compiler::begin_new_object(Operand class_name) {
    const Operand object = kept(code_.emit_variable(OP_NEW, class_name));
    const Label skip = code_.emit_conditional_jump(OP_JUMP_IF_NO_CONSTRUCTOR, object);
    // The object stands where a function call has its name, and the constructor is left to the run
    // time to find.
    emit_call_prepare(CallKind::constructor, object, {});
    return skip;
}

Operand Compiler::end_new_object(Label skip) {
    // What the constructor returns is thrown away, since the value of the expression is the
    // object.
    emit_free_result(end_function_call());
    // Lands after the call and its clean-up, so both paths meet with just the object left.
    code_.land(skip);
    // Reads the object from the instruction right before `skip`, so nothing with another result
    // may be emitted between OP_NEW and the jump.
    return code_.at(skip - 1).result;
}

Operand Compiler::emit_shell_exec(Operand command) {
    // Opens the call by hand, with no lookup. The count is preset to 1 because begin_argument is
    // not called, and the name makes it a direct OP_CALL_FUNCTION.
    calls_.push_back({.name = name("shell_exec"), .argument_count = 1});
    emit_send(OP_SEND_VALUE, command, ArgumentRule::by_value);
    return end_function_call();
}

}  // namespace kiv
