// Steps kept in the process with the code of a kept file, so that the requests after the first one to run
// the code need not translate it again.
//
// Translating reads the request in two places only: the functions that the code calls and the constants that
// it names (see Lookups). Kept steps hold what each of those found, and stand in for translating only where
// each finds the same again: nothing where nothing was found, the same internal function, a script function
// whose parameters take their arguments the same way, a constant of the same value. They then give the very
// steps that translating would. What a step points at (an instruction, a literal, another step, a function
// found, a table of cases) is kept as its number.
#pragma once

#include "engine/optimizer/simplify.h"
#include "engine/optimizer/step.h"

namespace kiv {

// Of a routine that has just been translated, whose code had `own_literals` before simplifying added more.
// Null when a step points at something that has no kept form. `bytes` is about what they take.
std::shared_ptr<const KeptSteps> vorn_keep_steps(const OpArray& code, size_t own_literals,
                                                 const Lookups& lookups, const FastCode& steps,
                                                 size_t& bytes);

// Simplifies `code`, as it was thawed, the way the kept steps say and gives their steps; null, and the code
// unchanged, when translating it now could give others.
std::shared_ptr<FastCode> vorn_reuse_kept_steps(const KeptSteps& kept, OpArray& code);

// For tests: wherever kept steps stand in, a copy of the code is translated afresh as well, and the steps
// kept again from what reusing gave; the process stops unless all three are the same.
inline constinit bool vorn_checks_kept_steps = false;

// For tests: how often kept steps have stood in, or would have but for the check, in this process.
std::uint64_t vorn_kept_steps_reuses();

}  // namespace kiv
