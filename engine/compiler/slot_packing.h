// Packing a code's slots, so that its frame holds no more of them than are in use at one time.
#pragma once

#include <span>

#include "engine/compiler/op_array.h"

namespace kiv {

// Renumbers the slots of code that the compiler made, whose slots are never reused, and gives how many are
// left.
std::uint32_t vorn_pack_slots(std::span<Instruction> instructions, std::span<LoopEntry> loops,
                              std::uint32_t slot_count);

}  // namespace kiv
