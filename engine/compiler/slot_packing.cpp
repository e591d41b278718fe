#include "engine/compiler/slot_packing.h"

#include <vector>

namespace kiv {
namespace {

template <class Visit>
void for_each_slot(Instruction& instruction, Visit visit) {
    for (Operand* operand : {&instruction.op1, &instruction.op2, &instruction.result}) {
        if (operand->is_slot()) visit(*operand);
    }
}

}  // namespace

// All uses of a slot lie between its first and its last mention, loops included, so slots whose stretches of
// code do not meet can be one. No result shares with an operand that is another slot of the same instruction.
std::uint32_t vorn_pack_slots(std::span<Instruction> instructions, std::span<LoopEntry> loops,
                              std::uint32_t slot_count) {
    constexpr std::uint32_t unplaced = std::numeric_limits<std::uint32_t>::max();
    struct Use {
        const Instruction* last = nullptr;
        std::uint32_t place = unplaced;
    };
    std::vector<Use> uses(slot_count);
    for (Instruction& instruction : instructions) {
        for_each_slot(instruction, [&](const Operand& slot) { uses[slot.number].last = &instruction; });
    }

    std::vector<std::uint32_t> vacant;
    std::uint32_t packed_count = 0;
    for (Instruction& instruction : instructions) {
        for_each_slot(instruction, [&](const Operand& slot) {
            Use& use = uses[slot.number];
            if (use.place != unplaced) return;
            if (vacant.empty()) vacant.push_back(packed_count++);
            use.place = vacant.back();
            vacant.pop_back();
        });
        for_each_slot(instruction, [&](Operand& slot) {
            Use& use = uses[slot.number];
            slot.number = use.place;
            if (use.last != &instruction) return;
            use.last = nullptr;
            vacant.push_back(use.place);
        });
    }
    for (LoopEntry& loop : loops) {
        if (loop.owned.is_slot()) loop.owned.number = uses[loop.owned.number].place;
    }
    return packed_count;
}

}  // namespace kiv
