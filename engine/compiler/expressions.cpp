// Compiling operators, strings with variables, array literals and the values of defaults.
#include "engine/compiler/compiler.h"
#include "engine/value/operators.h"

namespace kiv {
namespace {

// Other keys than these are dropped with their elements.
void store_static_element(Array& array, const Value& key, Value element) {
    if (key.is_long()) {
        array.set(key.as_long(), std::move(element));
    } else if (key.is_string() || key.type() == Type::constant) {
        array.set(key.as_string(), std::move(element));
        array.find_entry(key.as_string())->set_key_names_constant(!key.is_string());
    }
}

}  // namespace

Operand Compiler::emit_operator(Opcode opcode, Operand op1, Operand op2) {
    return code_.emit_temporary(opcode, op1, op2);
}

Operand Compiler::emit_pre_increment(Opcode opcode, Operand variable) {
    return code_.emit_variable(opcode, variable);
}

Operand Compiler::emit_cast(Type type, Operand value) {
    return code_.emit_temporary(OP_CAST, value, {}, static_cast<std::uint32_t>(type));
}

Label Compiler::emit_short_circuit_begin(Opcode jump, Operand left) {
    const Label label = code_.emit_conditional_jump(jump, left);
    code_.at(label).result = code_.new_slot(OPERAND_TEMPORARY);
    return label;
}

Operand Compiler::emit_short_circuit_end(Label jump, Operand right) {
    const Operand result = code_.at(jump).result;
    code_.emit(OP_BOOL, right).result = result;
    code_.land(jump);
    return result;
}

Label Compiler::emit_conditional_true(Label test, Operand value) {
    code_.emit_temporary(OP_COPY_TO_TEMP, value);
    return emit_if_after_branch(test);
}

Operand Compiler::emit_conditional_false(Label jump, Operand value) {
    const Operand result = code_.at(jump - 1).result;
    code_.emit(OP_COPY_TO_TEMP, value).result = result;
    code_.land(jump);
    return result;
}

Operand Compiler::emit_silence_begin() {
    return code_.emit_temporary(OP_SILENCE_BEGIN);
}

void Compiler::emit_silence_end(Operand level) {
    code_.emit(OP_SILENCE_END, level);
}

Operand Compiler::emit_exit(Operand status) {
    code_.emit(OP_EXIT, status);
    return constant(true);
}

Operand Compiler::emit_include_or_eval(IncludeKind kind, Operand source) {
    return code_.emit_variable(OP_INCLUDE_OR_EVAL, source, Operand::immediate(kind));
}

void Compiler::emit_echo(Operand value) {
    code_.emit(OP_ECHO, value);
}

// A variable costs no instruction if the last one that deals with it can be told to let go.
void Compiler::emit_free_result(Operand value) {
    if (value.kind == OPERAND_TEMPORARY) code_.emit(OP_FREE_TEMP, value);
    if (value.kind != OPERAND_VARIABLE) return;
    Label label = here() - 1;
    while (!is_same_slot(code_.at(label).result, value) && !is_same_slot(code_.at(label).op1, value)) --label;
    Instruction& user = code_.at(label);
    if (is_same_slot(user.result, value)) {
        user.result.is_discarded = true;
    } else if (user.opcode == OP_FETCH_ELEMENT_READ) {
        user.op1.is_kept = false;
    } else {
        code_.emit(OP_SWITCH_FREE, value);  // a new object, whose constructor call may have been jumped over
    }
}

Operand Compiler::emit_string_init() {
    return code_.emit_temporary(OP_STRING_INIT);
}

// The scanner delivers text word by word; neighbouring pieces become one instruction.
Operand Compiler::emit_string_add_text(Operand string, std::string_view text) {
    last_text_size_ = text.size();
    if (code_.last().opcode == OP_STRING_ADD_TEXT) {
        code_.literal(code_.last().op2).edit_string([&](String& joined) { joined += text; });
    } else {
        code_.emit(OP_STRING_ADD_TEXT, string, constant(text)).result = string;
    }
    return string;
}

Operand Compiler::emit_string_add_variable(Operand string) {
    const Operand value = end_variable_parse(FetchMode::read);
    return code_.emit(OP_STRING_ADD_VALUE, string, value).result = string;
}

// Drops the line end before the label. A carriage return from an earlier piece, such as "\r", stays.
void Compiler::end_heredoc() {
    if (code_.last().opcode != OP_STRING_ADD_TEXT) return;
    code_.literal(code_.last().op2).edit_string([&](String& text) {
        const bool ends_in_pair = last_text_size_ > 1 && text.view().ends_with("\r\n");
        text.truncate(text.size() - (ends_in_pair ? 2 : 1));
    });
}

Operand Compiler::emit_array_init() {
    return code_.emit_temporary(OP_ARRAY_INIT);
}

Operand Compiler::emit_array_init(Operand key, Operand value, Passing passing) {
    return code_.emit_temporary(OP_ARRAY_INIT, value, key, passing == Passing::by_reference);
}

Operand Compiler::emit_array_add(Operand array, Operand key, Operand value, Passing passing) {
    Instruction& addition = code_.emit(OP_ARRAY_ADD_ELEMENT, value, key);
    addition.result = array;
    addition.extended_value = passing == Passing::by_reference;
    return array;
}

void Compiler::negate_static_scalar() {
    constant(vorn_op_multiply(code_.take_constant(), -1));
}

void Compiler::static_array_init() {
    constant(Value(Array()).retagged(Type::constant_array));
}

void Compiler::static_array_add(bool has_key) {
    Value element = code_.take_constant();
    const Value key = has_key ? code_.take_constant() : Value();
    Array& array = code_.op_array().literals.back().table();
    if (has_key) {
        store_static_element(array, key, std::move(element));
    } else {
        array.append(std::move(element));
    }
}

}  // namespace kiv
