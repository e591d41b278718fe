// Turning regions into steps.
#pragma once

#include "engine/optimizer/handlers.h"
#include "engine/optimizer/regions.h"

namespace kiv {

class Translator {
public:
    Translator(const Routine& routine, const Callees& callees, FastCode& output);

    void translate();

private:
    // translator.cpp: operands, lookers and the links between steps.

    Step& emit(const Instruction& instruction, StepHandler* handler = nullptr);
    void emit_region(const Region& region);
    void emit_looker(const Instruction& looker, std::uint32_t position_in_region);
    void emit_computation(const Instruction& looker, std::uint32_t into);
    void nest_in_previous_read(const Step& inner);
    void test_count();
    void emit_jump(const Instruction& jump);
    void pair_with_product(Into into);
    void test_products();
    void test_integers();
    void return_operation();

    // These give each operand once, in the place where its looker or its slot has it.
    Source take_source(Operand operand);
    std::uint32_t take_location(Operand operand) { return take_source(operand).offset; }
    Step& emit_with_operands(const Instruction& instruction, std::uint32_t into = 0);

    std::uint32_t location_of_local(const Instruction& fetch) const;
    std::uint32_t position_of(const Instruction& instruction) const {
        return static_cast<std::uint32_t>(&instruction - code_.data());
    }
    std::uint32_t past_jumps(std::uint32_t position) const;

    // Aims the newest step at instructions, whose steps may not be there yet.
    void aim(std::uint32_t if_true, std::uint32_t if_false);
    void link();

    // cores.cpp: the last step of each form of region.

    void emit_core(const Region& region);
    void emit_compute(const Instruction& looker);
    void emit_branch(std::span<const Instruction> core);
    void emit_case_table(const Instruction& first_case);
    void emit_operator(const Instruction& instruction, Source a, Into into, std::uint32_t offset);
    void emit_update(const Region& region);
    void emit_assign_member(const Instruction& fetch, const Instruction& assignment);
    void emit_iteration(const Region& region);
    void emit_prepare_call(const Instruction& prepare);
    bool is_returned(const Instruction& copy) const;
    bool takes_value(const Region& call_region) const;
    bool computes_copy(const Instruction& copy);
    void assign_copy_at_once(const Instruction& copy);

    struct Link {
        size_t step;
        std::uint32_t if_true;
        std::uint32_t if_false;
    };

    const Routine& routine_;
    const std::vector<Instruction>& code_;
    const Callees& callees_;
    FastCode& output_;

    const std::vector<Region> regions_;
    std::vector<std::uint32_t> region_at_;    // for each instruction at which one starts
    std::vector<std::uint32_t> first_steps_;  // of each region
    std::vector<Link> links_;
    std::vector<bool> is_in_case_table_;

    // Of the region in hand.
    const Instruction* region_start_ = nullptr;
    size_t region_first_step_ = 0;
    std::vector<std::optional<Source>> borrowed_;  // for each slot whose instruction was a looker
    std::vector<Source> keys_to_release_;
    std::uint32_t members_reached_ = 0;
};

}  // namespace kiv
