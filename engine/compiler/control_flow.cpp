// Compiling conditions, loops, switches, return and ticks.
#include "engine/compiler/compiler.h"
#include "engine/value/conversions.h"

namespace kiv {

Label Compiler::emit_jump_if_false(Operand condition) {
    return code_.emit_conditional_jump(OP_JUMP_IF_FALSE, condition);
}

Label Compiler::emit_if_after_branch(Label test, Label earlier_exits) {
    const Label exits = code_.emit_jump(earlier_exits);
    code_.land(test);
    return exits;
}

void Compiler::emit_if_end(Label first_exit, Label later_exits) {
    code_.land(first_exit);
    code_.land(later_exits);
}

Label Compiler::emit_while_condition(Operand condition) {
    code_.open_loop();
    return emit_jump_if_false(condition);
}

void Compiler::emit_while_end(Label start, Label test) {
    code_.emit_jump_to(start);
    code_.land(test);
    code_.close_loop(start);
}

Label Compiler::emit_do_while_begin() {
    code_.open_loop();
    return here();
}

void Compiler::emit_do_while_end(Label body, Label condition_start, Operand condition) {
    code_.emit(OP_JUMP_IF_TRUE, condition, Operand::immediate(body));
    code_.close_loop(condition_start);
}

// The parts of a for loop stay in the order of the text: the condition, this test, the step, the body.
Label Compiler::emit_for_condition(Operand condition) {
    return code_.emit_conditional_jump(OP_JUMP_TWO_WAY, condition);
}

void Compiler::emit_for_before_body(Label condition_start, Label test) {
    code_.emit_jump_to(condition_start);
    code_.at(test).extended_value = here();
    code_.open_loop();
}

void Compiler::emit_for_end(Label test) {
    emit_while_end(test + 1, test);
}

// Tests and bodies alternate. A failed test skips to the next test; a body falls into the next body.
void Compiler::emit_switch_begin(Operand value) {
    switches_.push_back({value});
    code_.open_loop(value);
}

Label Compiler::emit_case_begin(Label fall_through, Operand value) {
    const Label skip = emit_jump_if_false(emit_operator(OP_SWITCH_CASE, kept(switches_.back().value), value));
    code_.land(fall_through);
    return skip;
}

Label Compiler::emit_default_begin(Label fall_through) {
    const Label skip = code_.emit_jump();
    switches_.back().default_case = here();
    code_.land(fall_through);
    return skip;
}

Label Compiler::emit_case_end(Label skip) {
    return emit_if_after_branch(skip);
}

void Compiler::emit_switch_end(Label fall_through) {
    if (switches_.back().default_case != no_label) code_.emit_jump_to(switches_.back().default_case);
    switches_.pop_back();
    code_.land(fall_through);
    code_.close_loop(here());
}

void Compiler::emit_break_continue(Opcode opcode, Operand levels) {
    code_.emit(opcode, Operand::immediate(code_.current_loop()), levels);
}

Label Compiler::emit_foreach_begin(Operand array, bool is_variable) {
    const Operand holder = code_.emit_variable(OP_FOREACH_START, array, {}, is_variable);
    code_.open_loop(holder, true);
    code_.emit_temporary(OP_FOREACH_NEXT, kept(holder), Operand::immediate(no_label));
    return here() - 1;
}

// Both targets have been fetched. The element is assigned before the key.
void Compiler::emit_foreach_bind(Label step, Operand first_target, Operand second_target) {
    const Operand pair = code_.at(step).result;
    const Operand element = code_.emit_variable(OP_FETCH_ELEMENT_OF_TEMP, kept(pair), constant(0));
    if (second_target.is_used()) {
        const Operand key = code_.emit_variable(OP_FETCH_ELEMENT_OF_TEMP, kept(pair), constant(1));
        emit_store(OP_ASSIGN, second_target, element);
        emit_store(OP_ASSIGN, first_target, key);
    } else {
        emit_store(OP_ASSIGN, first_target, element);
    }
    emit_free_result(pair);
}

void Compiler::emit_foreach_end(Label step) {
    emit_while_end(step, step);
}

void Compiler::emit_return(Operand value) {
    code_.release_open_loops();
    code_.emit(OP_RETURN, value);
}

void Compiler::emit_return_variable() {
    emit_return(end_variable_parse(code_.op_array().returns_reference ? FetchMode::write : FetchMode::read));
}

std::shared_ptr<OpArray> Compiler::finish(Value result) && {
    emit_return(constant(std::move(result)));
    std::shared_ptr<OpArray> code = std::move(code_).finish();
    code->names_deferred_globals = names_deferred_globals_;
    return code;
}

void Compiler::declare_setting(std::string_view name) {
    Value value = code_.take_constant();
    if (!ascii::equal_nocase(name, "ticks")) return;
    vorn_value_to_long(value);
    ticks_ = value.as_long();
}

void Compiler::emit_ticks() {
    if (ticks_ != 0) code_.emit(OP_TICKS, Operand::immediate(ticks_));
}

}  // namespace kiv
