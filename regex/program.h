// A parsed pattern with all that is worked out about it ahead of matching. It never changes.
#pragma once

#include <array>
#include <string>

#include "regex/parser.h"

namespace kiv::regex {

// What lies on one side of a position, as far as assertions care.
enum class Neighbour : std::uint8_t {
    other,
    word,
    line_edge,
    open_edge,  // the subject stops, but neither a line nor a word does
};

bool assertion_holds(Op assertion, Neighbour before, Neighbour after);

// What the automaton reads: a run of byte values that the pattern cannot tell apart, or an edge.
using Symbol = std::uint16_t;

struct Alphabet {
    static constexpr Symbol line_edge = 0;
    static constexpr Symbol open_edge = 1;
    static constexpr Symbol first_of_bytes = 2;

    struct Meaning {
        Neighbour neighbour;
        unsigned char sample = 0;
    };

    std::array<Symbol, byte_values> symbol_of{};
    std::vector<Meaning> meanings;
};

// The longest run of literal bytes that every match contains.
struct MustString {
    std::string bytes;
    bool starts_match = false;
};

class Program : public ParsedPattern {
public:
    Program(ParsedPattern parsed, unsigned flags);

    Part whole() const { return {0, static_cast<Gap>(strip.size())}; }

    // The end of the unit that starts at the gap.
    Gap unit_end(Gap start) const { return layout_[start].unit_end; }

    // The plus_begin of the innermost loop around the gap, or `no_loop`. A plus_begin is not inside its own
    // loop.
    static constexpr Gap no_loop = ~Gap{0};
    Gap enclosing_loop(Gap gap) const { return layout_[gap].loop; }

    bool has_groups(Part part) const {
        return layout_[part.first].markers_before != layout_[part.last].markers_before;
    }

    // For a word that takes a byte.
    bool accepts(Word word, unsigned char byte) const {
        return word.op == Op::byte ? word.operand == byte : sets[word.operand][byte];
    }

    size_t footprint() const;

    unsigned cflags;
    Strip mirror;
    Alphabet alphabet;
    MustString must;
    bool has_back_references;
    std::vector<size_t> referenced_groups;  // in order, each once
    bool is_fixed_width;  // every word takes one byte, so that every match is as long as the strip
    bool is_anchored;     // a match can start only where the subject does

private:
    struct GapLayout {
        Gap unit_end = 0;
        std::uint32_t markers_before = 0;
        Gap loop = no_loop;
    };

    void lay_out();
    void find_must_string();
    void choose_alphabet();

    std::vector<GapLayout> layout_;
};

}  // namespace kiv::regex
