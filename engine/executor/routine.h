// Compiled code made ready to run: its variables numbered, its slots packed and its frame laid out.
#pragma once

#include "engine/compiler/op_array.h"

namespace kiv {

// A "local" is a variable that the code names literally, in whatever scope it runs.
using LocalNumber = std::uint32_t;

inline constexpr LocalNumber no_local = std::numeric_limits<LocalNumber>::max();

// Every function has this local, named or not.
inline constexpr LocalNumber this_local = 0;

// Its write fetch and its OP_RECEIVE_ARG.
inline constexpr std::uint32_t instructions_per_parameter = 2;

struct FastCode;

struct Routine {
    explicit Routine(OpArray& compiled);

    // The local that a variable fetch or an unset names, if it names one.
    LocalNumber local_named_by(const Instruction& instruction) const;

    std::uint32_t location_offset(LocalNumber local) const {
        return locations_offset + local * sizeof(ValueRef*);
    }
    std::uint32_t register_offset(std::uint32_t number) const { return frame_size + number * sizeof(Value); }

    // How many parameters a call with so many arguments binds on entry.
    std::uint32_t bound_parameters(size_t arguments) const {
        return static_cast<std::uint32_t>(std::min<size_t>(arguments, direct_parameters));
    }

    OpArray& code;
    std::shared_ptr<FastCode> fast_code;  // null when the optimiser is off

    std::vector<Key> local_names;
    HashTable<LocalNumber> local_numbers;
    std::vector<LocalNumber> local_of_literal;  // empty when no literal names a local
    LocalNumber globals_local = no_local;

    // So many parameters can be bound without their instructions. They are the locals from first_parameter
    // on.
    std::uint32_t direct_parameters = 0;
    LocalNumber first_parameter = 0;
    bool has_only_parameters = false;  // no local but $this and the direct parameters

    // In bytes; see Frame.
    std::uint32_t locations_offset = 0;
    std::uint32_t storage_offset = 0;
    std::uint32_t frame_size = 0;

private:
    LocalNumber number_local(KeyView name);
    void number_locals();
    void lay_out_frame();
    void count_direct_parameters();
};

void make_routine(OpArray& code);

inline Routine& routine_of(OpArray& code) {
    if (!code.routine) [[unlikely]]
        make_routine(code);
    return *code.routine;
}

constexpr bool names_active_variable(const Instruction& instruction) {
    if (instruction.opcode == OP_UNSET_VARIABLE) return true;
    return is_fetch(instruction.opcode) && fetch_kind(instruction.opcode) == FetchKind::variable &&
           instruction.op2.as<FetchScope>() == FETCH_LOCAL;
}

inline LocalNumber Routine::local_named_by(const Instruction& instruction) const {
    const bool is_literal = instruction.op1.kind == OPERAND_CONSTANT && names_active_variable(instruction);
    return is_literal && instruction.op1.number < local_of_literal.size()
               ? local_of_literal[instruction.op1.number]
               : no_local;
}

}  // namespace kiv
