// Compiled code: the instructions of one file, eval string or function, and all that they refer to.
//
// Instructions hand their results on through numbered slots, which temporaries and variables share and which
// are never reused until they are packed (see slots_packed). On every path a slot is filled once and then
// consumed once, by the first instruction that reads it without Operand::is_kept. The exceptions:
//   - a variable result with Operand::is_discarded is not filled at all;
//   - strings and arrays under construction grow in their slot, and OP_BOOL may overwrite a boolean;
//   - a break or continue of several levels consumes the LoopEntry::owned of the loops that it jumps over.
// The last instruction is always an OP_RETURN.
#pragma once

#include <memory>
#include <vector>

#include "engine/compiler/opcodes.h"
#include "engine/module/classes.h"

namespace kiv {

enum OperandKind : std::uint8_t {
    OPERAND_UNUSED,     // `number` means what the opcode says
    OPERAND_CONSTANT,   // `number` indexes the literals
    OPERAND_TEMPORARY,  // `number` is a slot that holds a Value of its own
    OPERAND_VARIABLE,   // `number` is a slot that refers to a boxed Value, and perhaps to where it is stored
};

struct Operand {
    OperandKind kind = OPERAND_UNUSED;
    bool is_kept = false;       // of op1: a later instruction reads the slot again
    bool is_discarded = false;  // of a variable result: no instruction reads it
    std::uint32_t number = 0;

    // An unused operand that carries a number or an enumerator.
    template <class Number>
    static constexpr Operand immediate(Number number) {
        return {.number = static_cast<std::uint32_t>(number)};
    }

    template <class Number>
    constexpr Number as() const {
        return static_cast<Number>(number);
    }

    constexpr bool is_used() const { return kind != OPERAND_UNUSED; }
    constexpr bool is_slot() const { return kind == OPERAND_TEMPORARY || kind == OPERAND_VARIABLE; }

    bool operator==(const Operand&) const = default;
};

struct Instruction {
    Opcode opcode = OP_NOP;
    Operand result;
    Operand op1;
    Operand op2;
    std::uint32_t extended_value = 0;
    Long line = 0;

    template <class Number>
    constexpr Number extended_as() const {
        return static_cast<Number>(extended_value);
    }

    bool operator==(const Instruction&) const = default;
};

inline constexpr std::uint32_t no_loop = std::numeric_limits<std::uint32_t>::max();

// A loop or a switch, as break and continue see it. The targets are instruction numbers.
struct LoopEntry {
    std::uint32_t continue_target = 0;
    std::uint32_t break_target = 0;
    std::uint32_t parent = no_loop;

    // The array of a foreach or the value of a switch; unused when there is no slot to release. The
    // OP_SWITCH_FREE of this operand stands at the break target.
    Operand owned;
    bool is_foreach = false;

    bool operator==(const LoopEntry&) const = default;
};

// A function or class that gets its name when its OP_DECLARE runs.
struct Declaration {
    String name;                           // in lower case
    FunctionRecord function;               // of a function
    ClassEntry* declared_class = nullptr;  // of a class
    String missing_parent;                 // of a class whose parent was unknown when it was compiled
};

struct Routine;
struct KeptSteps;

// Where the code of a kept file keeps the steps that the first request to run it made, for the requests
// after.
struct KeptStepsSlot {
    std::shared_ptr<const KeptSteps> steps;
    size_t bytes = 0;
};

struct OpArray {
    std::vector<Instruction> instructions;
    std::uint32_t slot_count = 0;
    bool slots_packed = false;  // as the executor packs them; kept code comes so

    // Plain contents that are never boxed or changed: whoever wants to store one copies it. Several operands
    // may name one literal.
    std::vector<Value> literals;

    std::vector<LoopEntry> loops;
    std::vector<Declaration> declarations;

    const char* file_name = nullptr;  // lives until the request ends
    Long first_line = 0;              // of the first instruction that was compiled
    bool uses_globals = false;        // the code names $GLOBALS

    // Of a file or an eval string: it or a function in it names a deferred global, or $GLOBALS.
    bool names_deferred_globals = false;

    // Of a file or an eval string with a `static` statement. Those of a function are in its FunctionRecord.
    // Only variables with an initial value are in the table at first, their constants unresolved.
    ArrayRef static_variables;

    // Of a function.
    String function_name;            // in lower case
    std::vector<Passing> arg_types;  // empty when no parameter is a reference
    bool returns_reference = false;

    // The executor's, made when the code first runs. From then on the instructions are the executor's too.
    std::shared_ptr<Routine> routine;

    // Of code thawed from a kept file. In process memory.
    std::shared_ptr<KeptStepsSlot> kept_steps;

    const Value& literal(Operand constant) const { return literals[constant.number]; }
};

// What OP_DECLARE does. A name that is taken and a parent that is still unknown are fatal errors.
void vorn_bind_declaration(const Declaration& declaration);

}  // namespace kiv
