// Matching programs with back-references, which no automaton can do alone.
#pragma once

#include "regex/subject.h"

namespace kiv::regex {

// Finds the longest match that starts at the stretch's start and stays within it, and fills the slots if
// there is one. This can take exponential time.
bool match_by_backtracking(const Program& program, const Subject& subject, Stretch candidate,
                           std::span<RegexMatch> slots);

}  // namespace kiv::regex
