/*
 * Runs script frames from native code and dispatches their plain instructions. Opcodes index a
 * table of handlers, and execute_instruction advances one frame by one instruction through it. An
 * Activation notes the executor's stacks, a frame is then entered, and run_frames alternates
 * between optimised steps and plain instructions until the noted frame is on top again. All of it
 * works on the shared executor.frame, which handlers may change as calls begin and end.
 */
#include "engine/executor/loop.h"

#include <new>

#include "engine/executor/instructions.h"
#include "engine/optimizer/step.h"

namespace kiv {
namespace {

// No default: the compiler's switch warning names an opcode without a handler.
constexpr InstructionHandler* handler_for(Opcode opcode) {
    switch (opcode) {
        case OP_NOP: return op_nop;
        case OP_ADD:
        case OP_SUBTRACT:
        case OP_MULTIPLY:
        case OP_DIVIDE:
        case OP_MODULO:
        case OP_SHIFT_LEFT:
        case OP_SHIFT_RIGHT:
        case OP_CONCAT:
        case OP_BIT_OR:
        case OP_BIT_AND:
        case OP_BIT_XOR:
        case OP_BOOL_XOR:
        case OP_IS_IDENTICAL:
        case OP_IS_NOT_IDENTICAL:
        case OP_IS_EQUAL:
        case OP_IS_NOT_EQUAL:
        case OP_IS_LESS:
        case OP_IS_LESS_OR_EQUAL: return op_binary;
        case OP_ADD_ASSIGN:
        case OP_SUBTRACT_ASSIGN:
        case OP_MULTIPLY_ASSIGN:
        case OP_DIVIDE_ASSIGN:
        case OP_MODULO_ASSIGN:
        case OP_SHIFT_LEFT_ASSIGN:
        case OP_SHIFT_RIGHT_ASSIGN:
        case OP_CONCAT_ASSIGN:
        case OP_BIT_OR_ASSIGN:
        case OP_BIT_AND_ASSIGN:
        case OP_BIT_XOR_ASSIGN: return op_compound_assign;
        case OP_PRE_INCREMENT:
        case OP_PRE_DECREMENT:
        case OP_POST_INCREMENT:
        case OP_POST_DECREMENT: return op_increment;
        case OP_BIT_NOT:
        case OP_BOOL_NOT:
        case OP_BOOL: return op_unary;
        case OP_CAST: return op_cast;
        case OP_COPY_TO_TEMP: return op_copy_to_temp;
        case OP_ASSIGN: return op_assign;
        case OP_ASSIGN_REF: return op_assign_ref;
        case OP_ECHO:
        case OP_PRINT: return op_echo;
        case OP_FREE_TEMP: return op_free;
        case OP_JUMP: return op_jump;
        case OP_JUMP_IF_FALSE:
        case OP_JUMP_IF_TRUE:
        case OP_JUMP_IF_FALSE_STORE:
        case OP_JUMP_IF_TRUE_STORE: return op_jump_if;
        case OP_JUMP_TWO_WAY: return op_jump_two_way;
        case OP_SWITCH_CASE: return op_switch_case;
        case OP_SWITCH_FREE: return op_switch_free;
        case OP_BREAK:
        case OP_CONTINUE: return op_break;
        case OP_FOREACH_START: return op_foreach_start;
        case OP_FOREACH_NEXT: return op_foreach_next;
        case OP_STRING_INIT: return op_string_init;
        case OP_STRING_ADD_TEXT:
        case OP_STRING_ADD_VALUE: return op_string_add;
        case OP_SILENCE_BEGIN: return op_silence_begin;
        case OP_SILENCE_END: return op_silence_end;
        case OP_CALL_PREPARE: return op_call_prepare;
        case OP_CALL_FUNCTION: return op_call_function;
        case OP_CALL_PREPARED: return op_call_prepared;
        case OP_RETURN: return op_return;
        case OP_RECEIVE_ARG:
        case OP_RECEIVE_ARG_DEFAULT: return op_receive_arg;
        case OP_SEND_VALUE: return op_send_value;
        case OP_SEND_VARIABLE: return op_send_variable;
        case OP_SEND_REFERENCE: return op_send_reference;
        case OP_SEND_CALL_RESULT: return op_send_call_result;
        case OP_NEW: return op_new;
        case OP_JUMP_IF_NO_CONSTRUCTOR: return op_jump_if_no_constructor;
        case OP_ARRAY_INIT: return op_array_init;
        case OP_ARRAY_ADD_ELEMENT: return op_array_add_element;
        case OP_INCLUDE_OR_EVAL: return op_include_or_eval;
        case OP_UNSET_VARIABLE: return op_unset_variable;
        case OP_UNSET_ELEMENT: return op_unset_element;
        case OP_ISSET_OR_EMPTY: return op_isset_or_empty;
        case OP_EXIT: return op_exit;
        case OP_FETCH_READ:
        case OP_FETCH_WRITE:
        case OP_FETCH_READ_WRITE:
        case OP_FETCH_ISSET:
        case OP_FETCH_ARG:
        case OP_FETCH_UNSET: return op_fetch_variable;
        case OP_FETCH_ELEMENT_READ:
        case OP_FETCH_ELEMENT_WRITE:
        case OP_FETCH_ELEMENT_READ_WRITE:
        case OP_FETCH_ELEMENT_ISSET:
        case OP_FETCH_ELEMENT_ARG:
        case OP_FETCH_ELEMENT_UNSET: return op_fetch_element;
        case OP_FETCH_PROPERTY_READ:
        case OP_FETCH_PROPERTY_WRITE:
        case OP_FETCH_PROPERTY_READ_WRITE:
        case OP_FETCH_PROPERTY_ISSET:
        case OP_FETCH_PROPERTY_ARG:
        case OP_FETCH_PROPERTY_UNSET: return op_fetch_property;
        case OP_FETCH_ELEMENT_OF_TEMP: return op_fetch_element_of_temp;
        case OP_FETCH_CONSTANT: return op_fetch_constant;
        case OP_DECLARE: return op_declare;
        case OP_TICKS: return op_ticks;
    }
    // The table below is filled by counting, not from the enumerators, so a number that no case
    // names still gets a handler that can be called instead of a null pointer.
    return op_nop;  // not an opcode
}

// Built at compile time, so dispatch costs one load and one indirect call. handlers[OP_ADD] and
// handlers[OP_CONCAT] are both op_binary, which gets the instruction and can tell them apart by
// its opcode. The lookup has no bounds check: an opcode must be below opcode_count.
constexpr auto handlers = [] {
    std::array<InstructionHandler*, opcode_count> table{};
    for (size_t opcode = 0; opcode < table.size(); ++opcode)
        table[opcode] = handler_for(static_cast<Opcode>(opcode));
    return table;
}();

}  // namespace

void execute_instruction(Frame& frame) {
    // The cursor moves on before the handler runs. A handler that sets frame.next therefore has
    // the last word, and a frame that enters another one resumes behind the instruction that did
    // so.
    const Instruction& instruction = *frame.next++;
    frame.current = &instruction;
    // Nothing may touch the frame after this call, since the handler may have ended it.
    handlers[instruction.opcode](frame, instruction);
}

// It runs while a bailout unwinds, where a failed allocation must still end the process as any other does.
void Activation::abandon() {
    // Frames go first, innermost first: with C called by B called by the noted A, C and B are
    // abandoned and A stays. Each abandon has to make the caller the current frame, or the loop
    // would not end. Then the arguments and pending calls go back to their noted tops.
    try {
        while (executor.frame != frame_) executor.frame->abandon();
        executor.abandon_calls(arguments_, pending_calls_);
    } catch (const std::bad_alloc&) {
        // The destructor calls this function, and an exception that left it would go straight to
        // std::terminate.
        vorn_out_of_memory("operator new");
    }
}

ValueRef Activation::run() {
    // The frame must have been entered already. It starts from wherever its frame.next points,
    // unlike first_step, which picks the entry by the number of arguments. A null step makes
    // run_frames begin with a plain instruction.
    return run_from(executor.frame->routine->fast_code ? next_step(*executor.frame) : nullptr);
}

ValueRef vorn_execute(OpArray& code) {
    // Must come before enter_file: it notes the current frame as the one to stop at. Noted
    // afterwards, the new frame itself would count as the end, and the run could stop after its
    // first instruction. It also owns the slot for the result, so it has to outlive the frame.
    Activation activation;
    Frame::enter_file(code, activation.result_slot());
    return activation.run();
}

}  // namespace kiv
