// The instruction set, and the numbers that instructions carry.
//
// In the comments `res` is the result and `ext` the extended value. An operand is
//   value    a constant, a temporary or a variable, read for its Value
//   var      a variable slot, whose location is used
//   temp     a temporary
//   #n       an unused operand that carries a number
// and "kept" marks an operand that has Operand::is_kept set.
#pragma once

#include <cstdint>

namespace kiv {

enum Opcode : std::uint8_t {
    OP_NOP,

    // res temp = op1 value (operator) op2 value. `a > b` is compiled as `b < a`.
    OP_ADD,
    OP_SUBTRACT,
    OP_MULTIPLY,
    OP_DIVIDE,
    OP_MODULO,
    OP_SHIFT_LEFT,
    OP_SHIFT_RIGHT,
    OP_CONCAT,
    OP_BIT_OR,
    OP_BIT_AND,
    OP_BIT_XOR,
    OP_BOOL_XOR,
    OP_IS_IDENTICAL,
    OP_IS_NOT_IDENTICAL,
    OP_IS_EQUAL,
    OP_IS_NOT_EQUAL,
    OP_IS_LESS,
    OP_IS_LESS_OR_EQUAL,

    // res temp = (operator) op1 value
    OP_BIT_NOT,
    OP_BOOL_NOT,
    OP_BOOL,
    OP_CAST,  // ext is the Type
    OP_COPY_TO_TEMP,

    // res var = op1 var (operator)= op2 value, in the order of the binary operators
    OP_ADD_ASSIGN,
    OP_SUBTRACT_ASSIGN,
    OP_MULTIPLY_ASSIGN,
    OP_DIVIDE_ASSIGN,
    OP_MODULO_ASSIGN,
    OP_SHIFT_LEFT_ASSIGN,
    OP_SHIFT_RIGHT_ASSIGN,
    OP_CONCAT_ASSIGN,
    OP_BIT_OR_ASSIGN,
    OP_BIT_AND_ASSIGN,
    OP_BIT_XOR_ASSIGN,

    OP_PRE_INCREMENT,   // res var, op1 var
    OP_PRE_DECREMENT,   // res var, op1 var
    OP_POST_INCREMENT,  // res temp, op1 var
    OP_POST_DECREMENT,  // res temp, op1 var
    OP_ASSIGN,          // res var, op1 var, op2 value
    OP_ASSIGN_REF,      // res var, op1 var, op2 var: a write fetch, a call's result or a new object

    OP_ECHO,       // op1 value
    OP_PRINT,      // res temp, op1 value
    OP_FREE_TEMP,  // op1 temp

    OP_JUMP,                 // op1 #target
    OP_JUMP_IF_FALSE,        // op1 value, op2 #target
    OP_JUMP_IF_TRUE,         // op1 value, op2 #target
    OP_JUMP_TWO_WAY,         // op1 value, op2 #target if false, ext target if true
    OP_JUMP_IF_FALSE_STORE,  // res temp, op1 value, op2 #target; else an OP_BOOL overwrites res
    OP_JUMP_IF_TRUE_STORE,   // the same
    OP_SWITCH_CASE,          // res temp = op1 value (kept) == op2 value
    OP_SWITCH_FREE,          // releases op1, a temp or a var; ext is 1 for the array of a foreach
    OP_BREAK,                // op1 #innermost loop entry or no_loop, op2 value: the levels
    OP_CONTINUE,             // the same
    OP_FOREACH_START,        // res var, op1 var if ext is 1, else op1 value
    OP_FOREACH_NEXT,         // res temp = array(element, key), op1 var (kept), op2 #target at the end

    // A string with variables grows in one temporary, which is both op1 and res of the additions.
    OP_STRING_INIT,       // res temp
    OP_STRING_ADD_TEXT,   // op2 a constant string
    OP_STRING_ADD_VALUE,  // op2 value

    OP_SILENCE_BEGIN,  // res temp
    OP_SILENCE_END,    // op1 temp

    // Finds the callee of the matching OP_CALL_PREPARED; ext is the CallKind.
    OP_CALL_PREPARE,
    OP_CALL_FUNCTION,  // res var, op1 a constant name in lower case, ext the number of arguments
    OP_CALL_PREPARED,  // res var, ext the number of arguments
    OP_RETURN,         // op1 value; a variable was fetched for writing if the code returns a reference

    // These two consume their `res`, the write fetch of the parameter. op1 #argument, counted from 1.
    OP_RECEIVE_ARG,
    OP_RECEIVE_ARG_DEFAULT,  // op2 a constant, which may be of Type::constant or Type::constant_array

    // op2 #argument, counted from 1; ext is the ArgumentRule.
    OP_SEND_VALUE,        // op1 a constant or a temp
    OP_SEND_VARIABLE,     // op1 var, fetched for reading or, with ask_callee, as an argument
    OP_SEND_REFERENCE,    // op1 var, fetched for writing
    OP_SEND_CALL_RESULT,  // op1 var: the result of a call, an assignment or the like

    OP_NEW,                     // res var, op1 value: the name of the class
    OP_JUMP_IF_NO_CONSTRUCTOR,  // op1 var (kept), op2 #target

    // res temp is the array. op1 value, or var if ext is 1; op2 the key or unused.
    OP_ARRAY_INIT,  // op1 is unused for an empty array
    OP_ARRAY_ADD_ELEMENT,

    OP_INCLUDE_OR_EVAL,  // res var, op1 value, op2 #IncludeKind
    OP_UNSET_VARIABLE,   // op1 value: the name
    OP_UNSET_ELEMENT,    // op1 var, op2 value: the key or the property's name
    OP_ISSET_OR_EMPTY,   // res temp, op1 var, op2 #IssetKind
    OP_EXIT,             // op1 value or unused

    // Three fetches for each FetchMode, all with res var:
    //   a variable   op1 value: the name (kept by the global half of `global ${...}`), op2 #FetchScope
    //   an element   op1 var (kept by a list() that reads it), op2 value, or unused for `[]`
    //   a property   op1 var, op2 value
    // The argument fetches carry the argument's number in ext.
    OP_FETCH_READ,
    OP_FETCH_ELEMENT_READ,
    OP_FETCH_PROPERTY_READ,
    OP_FETCH_WRITE,
    OP_FETCH_ELEMENT_WRITE,
    OP_FETCH_PROPERTY_WRITE,
    OP_FETCH_READ_WRITE,
    OP_FETCH_ELEMENT_READ_WRITE,
    OP_FETCH_PROPERTY_READ_WRITE,
    OP_FETCH_ISSET,
    OP_FETCH_ELEMENT_ISSET,
    OP_FETCH_PROPERTY_ISSET,
    OP_FETCH_ARG,
    OP_FETCH_ELEMENT_ARG,
    OP_FETCH_PROPERTY_ARG,
    OP_FETCH_UNSET,
    OP_FETCH_ELEMENT_UNSET,
    OP_FETCH_PROPERTY_UNSET,

    OP_FETCH_ELEMENT_OF_TEMP,  // res var, op1 a constant or a temp (kept), op2 a constant integer
    OP_FETCH_CONSTANT,         // res temp, op1 a constant: the name
    OP_DECLARE,                // op1 #index into OpArray::declarations
    OP_TICKS,                  // op1 #interval, a Long
};

inline constexpr int opcode_count = OP_TICKS + 1;

// The binary operator behind a compound assignment.
constexpr Opcode operator_of_assignment(Opcode assignment) {
    return static_cast<Opcode>(assignment - OP_ADD_ASSIGN + OP_ADD);
}

enum class FetchMode : std::uint8_t { read, write, read_write, isset, argument, unset };
enum class FetchKind : std::uint8_t { variable, element, property };

inline constexpr int fetch_kind_count = 3;

constexpr bool is_fetch(Opcode opcode) {
    return opcode >= OP_FETCH_READ && opcode <= OP_FETCH_PROPERTY_UNSET;
}

constexpr Opcode fetch_opcode(FetchKind kind, FetchMode mode) {
    return static_cast<Opcode>(OP_FETCH_READ + static_cast<int>(mode) * fetch_kind_count +
                               static_cast<int>(kind));
}

constexpr FetchKind fetch_kind(Opcode fetch) {
    return static_cast<FetchKind>((fetch - OP_FETCH_READ) % fetch_kind_count);
}

constexpr FetchMode fetch_mode(Opcode fetch) {
    return static_cast<FetchMode>((fetch - OP_FETCH_READ) / fetch_kind_count);
}

enum FetchScope : std::uint8_t { FETCH_GLOBAL, FETCH_LOCAL, FETCH_STATIC };

enum class IncludeKind : std::uint8_t { eval, include, include_once, require, require_once };
enum class IssetKind : std::uint8_t { isset, empty };

enum class CallKind : std::uint8_t {
    function,      // op2 value: the name
    method,        // op1 var: the object, fetched for writing; op2 value: the name
    class_method,  // op1 a constant: the class in lower case; op2 value: the name
    constructor,   // op1 var (kept): the new object, whose class names the method
};

// How an argument is passed: as the compiler worked out, or as the prepared callee says.
enum class ArgumentRule : std::uint8_t { by_value, by_reference, ask_callee };

// Of ++ and --: a `$i++` whose value nothing uses may become `++$i`, which still copies the old value, as the
// copy of an array ends the lone references among its elements.
enum class OldValue : std::uint8_t { not_asked, dropped };

}  // namespace kiv
