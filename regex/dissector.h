// Finds the groups of a match, for programs without back-references.
//
// From the left, each loop, optional part and choice takes the longest stretch that lets the rest still
// match. A loop reports its last iteration, and a choice its first branch that fits.
#pragma once

#include "regex/automaton.h"

namespace kiv::regex {

class Dissector {
public:
    Dissector(const Program& program, Automaton& automaton) : program_(program), automaton_(automaton) {}

    // Sets the slots of the groups that took part in `match`.
    void dissect(const Subject& subject, Stretch match, std::span<RegexMatch> slots);

private:
    // A part of the program that is known to match exactly this stretch.
    struct Piece {
        Part part;
        Stretch stretch;
    };

    void split_sequence(const Subject& subject, Piece sequence);
    Piece inside_unit(const Subject& subject, Piece unit);
    Piece last_iteration(const Subject& subject, Piece loop);
    Piece fitting_branch(const Subject& subject, Piece choice);

    bool fits(const Subject& subject, Piece piece);
    void survey(const Subject& subject, Piece piece);
    size_t longest_end(const Subject& subject, Piece piece, Goals wanted);

    const Program& program_;
    Automaton& automaton_;

    // The leftmost piece is on top: a bound makes copies of a group, and the last one to be set counts.
    std::vector<Piece> pending_;

    // What the last backward scan found, by the distance from the end of its stretch.
    std::vector<Goals> surveyed_;
};

}  // namespace kiv::regex
