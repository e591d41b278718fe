// Compiled code made ready to run: its variables numbered, its slots packed and its frame laid out.
#pragma once

#include "engine/compiler/op_array.h"

namespace kiv {

// A "local" is a variable that the code names literally, in whatever scope it runs.
using LocalNumber = std::uint32_t;

inline constexpr LocalNumber no_local = std::numeric_limits<LocalNumber>::max();

// Every function has this local, named or not.
inline constexpr LocalNumber this_local = 0;

struct Routine {
    explicit Routine(OpArray& compiled);

    // The local that a variable fetch or an unset names, if it names one.
    LocalNumber local_named_by(const Instruction& instruction) const;

    OpArray& code;

    std::vector<Key> local_names;
    HashTable<LocalNumber> local_numbers;
    std::vector<LocalNumber> local_of_literal;
    LocalNumber globals_local = no_local;

    // In bytes; see Frame.
    std::uint32_t locations_offset = 0;
    std::uint32_t storage_offset = 0;
    std::uint32_t frame_size = 0;

private:
    LocalNumber number_local(KeyView name);
    void number_locals();
    void lay_out_frame();
};

inline Routine& routine_of(OpArray& code) {
    if (!code.routine) [[unlikely]]
        code.routine = std::make_shared<Routine>(code);
    return *code.routine;
}

constexpr bool names_active_variable(const Instruction& instruction) {
    if (instruction.opcode == OP_UNSET_VARIABLE) return true;
    return is_fetch(instruction.opcode) && fetch_kind(instruction.opcode) == FetchKind::variable &&
           instruction.op2.as<FetchScope>() == FETCH_LOCAL;
}

inline LocalNumber Routine::local_named_by(const Instruction& instruction) const {
    const bool is_literal = instruction.op1.kind == OPERAND_CONSTANT && names_active_variable(instruction);
    return is_literal ? local_of_literal[instruction.op1.number] : no_local;
}

}  // namespace kiv
