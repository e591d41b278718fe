// The strip: a compiled pattern as a flat row of words.
//
// The states of the automaton are the gaps between words; gap i lies before word i. A "unit" is one word, or
// all from a *_begin word to its *_end:
//
//     x+      plus_begin x plus_end
//     x*      quest_begin x+ quest_end
//     x|y|z   choice_begin x or1 or2 y or1 or2 z choice_end
//     x?      the choice of x and nothing
//     \1      back_begin, a copy of the group's words, back_end
//
// Distances are relative, so words can be copied anywhere; and the layout is symmetric, so the mirror image
// of a strip is the strip of the pattern read backwards.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "regex/regex.h"

namespace kiv::regex {

using std::size_t;
using Gap = std::uint32_t;

// Thrown inside the engine, and turned into a result by regcomp and regexec.
struct Failure {
    RegexCode code;
};

inline void require(bool condition, RegexCode otherwise) {
    if (!condition) throw Failure{otherwise};
}

// From `bol` on, each even operator and the next are each other's mirror image.
enum class Op : std::uint8_t {
    byte,  // the operand is the byte
    set,   // the number of the set
    bol,
    eol,
    bow,
    eow,
    lparen,  // the number of the group
    rparen,
    back_begin,  // the number of the group
    back_end,
    plus_begin,  // the distance to the other end
    plus_end,
    quest_begin,  // the distance to the other end
    quest_end,
    choice_begin,  // the distance to the first or2
    choice_end,    // the distance back to the last or1
    or1,           // the distance back to the previous or1 or to choice_begin
    or2,           // the distance to the next or2 or to choice_end
};

struct Word {
    Op op;
    std::uint32_t operand = 0;

    bool takes_byte() const { return op == Op::byte || op == Op::set; }
    bool is_assertion() const { return op >= Op::bol && op <= Op::eow; }
    bool is_group_marker() const { return op == Op::lparen || op == Op::rparen; }
};

using Strip = std::vector<Word>;

// The words between two gaps: a whole number of units.
struct Part {
    Gap first;
    Gap last;

    bool operator==(const Part&) const = default;
};

Strip mirrored(const Strip& strip);

// Builds a strip at its end. An operand is all the words from a given gap on.
class StripBuilder {
public:
    static constexpr unsigned unbounded = ~0U;

    Gap here() const { return static_cast<Gap>(words_.size()); }
    std::span<const Word> words_from(Gap start) const { return std::span(words_).subspan(start); }

    void emit(Op op, size_t operand = 0);
    void emit(std::span<const Word> words);

    // The branches lie one after the other, each from its start to the next one's.
    void make_choice(std::span<const Gap> branch_starts);

    void make_star(Gap operand);
    void make_plus(Gap operand) { enclose(operand, Op::plus_begin, Op::plus_end); }
    void make_optional(Gap operand);
    void make_bounded(Gap operand, unsigned least, unsigned most);

    Strip finish() &&;

private:
    void make_room(size_t count);
    void enclose(Gap operand, Op begin, Op end);
    Strip take_from(Gap start);

    Strip words_;
    size_t words_written_ = 0;
};

}  // namespace kiv::regex
