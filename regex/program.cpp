// Studying a strip: the extent of its units, its must string and its alphabet.
#include "regex/program.h"

#include <algorithm>
#include <cctype>

namespace kiv::regex {
namespace {

// A flat search is enough, since the words of nested units lie in the same row as those around
// them.
bool contains(const Strip& strip, Op op) {
    return std::ranges::find(strip, op, &Word::op) != strip.end();
}

// Group markers take no bytes, so "(^a)" counts as starting with bol. "^a|b" does not, because its
// first word is choice_begin, and its second branch can match anywhere.
bool starts_with_bol(const Strip& strip) {
    const auto first = std::ranges::find_if_not(strip, &Word::is_group_marker);
    return first != strip.end() && first->op == Op::bol;
}

// The locale is consulted here, while the program is being built, so a later change of locale does
// not alter which bytes count as word bytes.
ByteSet word_bytes() {
    ByteSet set;
    for (size_t byte = 0; byte < byte_values; ++byte) set[byte] = std::isalnum(static_cast<int>(byte)) != 0;
    return set.set('_');
}

}  // namespace

// An open_edge satisfies none of the four assertions on its side: it is neither a line edge, nor a
// word, nor something that parts words. The default case is eow.
bool assertion_holds(Op assertion, Neighbour before, Neighbour after) {
    const auto parts_words = [](Neighbour side) {
        return side == Neighbour::other || side == Neighbour::line_edge;
    };
    switch (assertion) {
        case Op::bol: return before == Neighbour::line_edge;
        case Op::eol: return after == Neighbour::line_edge;
        case Op::bow: return parts_words(before) && after == Neighbour::word;
        default: return before == Neighbour::word && parts_words(after);
    }
}

// The base takes over `parsed` first, so the initializers read the inherited `strip`. With
// reg_newline a bol can also hold after a newline, so such a pattern is not treated as anchored.
Program::Program(ParsedPattern parsed, unsigned flags)
    : ParsedPattern(std::move(parsed)),
      cflags(flags),
      mirror(mirrored(strip)),
      has_back_references(contains(strip, Op::back_begin)),
      is_fixed_width(!strip.empty() && std::ranges::all_of(strip, &Word::takes_byte)),
      is_anchored((flags & reg_newline) == 0 && starts_with_bol(strip)) {
    // This must come before find_must_string, which steps over units by means of unit_end.
    lay_out();
    find_must_string();
    choose_alphabet();
}

size_t Program::footprint() const {
    // Each word counts twice, once for the strip and once for its equally long mirror.
    return sizeof(Program) + strip.size() * (2 * sizeof(Word) + sizeof(GapLayout)) +
           sets.size() * sizeof(ByteSet) + must.bytes.size();
}

// One pass with two stacks of open begin words. The extra last entry stands for the gap after the
// final word, so that has_groups can look up the end of any part.
void Program::lay_out() {
    layout_.resize(strip.size() + 1);
    std::vector<Gap> open_units;
    std::vector<Gap> open_loops;
    for (Gap gap = 0; gap < strip.size(); ++gap) {
        // A unit is one word long until its end word shows otherwise. An end word then overwrites
        // the entry of the begin word on top of the stack.
        layout_[gap].unit_end = gap + 1;
        // Read before the push and the pop below: a plus_begin gets the loop around it, while its
        // plus_end still counts as inside. For "a+b" the gaps 0 to 3 get no_loop, 0, 0, no_loop.
        if (!open_loops.empty()) layout_[gap].loop = open_loops.back();
        if (strip[gap].op == Op::plus_begin) open_loops.push_back(gap);
        if (strip[gap].op == Op::plus_end) open_loops.pop_back();
        if (strip[gap].op == Op::back_begin) referenced_groups.push_back(strip[gap].operand);
        // A running count of markers, so that a part holds groups exactly when the counts at its
        // two ends differ.
        layout_[gap + 1].markers_before =
            layout_[gap].markers_before + (strip[gap].is_group_marker() ? 1 : 0);
        switch (strip[gap].op) {
            case Op::back_begin:
            case Op::plus_begin:
            case Op::quest_begin:
            case Op::choice_begin: open_units.push_back(gap); break;
            case Op::back_end:
            case Op::plus_end:
            case Op::quest_end:
            case Op::choice_end:
                layout_[open_units.back()].unit_end = gap + 1;
                open_units.pop_back();
                break;
            default: break;
        }
    }
    // unique drops only neighbouring duplicates, so the numbers have to be sorted first.
    std::ranges::sort(referenced_groups);
    const auto repeated = std::ranges::unique(referenced_groups);
    referenced_groups.erase(repeated.begin(), repeated.end());
}

// Walks the units that every match passes through. "ab+c" gives the runs "ab" and "c", and keeps
// "ab" with starts_match set.
void Program::find_must_string() {
    MustString run{.starts_match = true};
    const auto end_run = [&] {
        // Only a longer run replaces the kept one, so the first wins a tie. Resetting the run
        // clears starts_match, which therefore holds for the initial run alone.
        if (run.bytes.size() > must.bytes.size()) must = std::move(run);
        run = {};
    };
    for (Gap gap = 0; gap < strip.size();) {
        const Word word = strip[gap];
        const bool enters_loop = word.op == Op::plus_begin;
        if (word.op == Op::byte) {
            run.bytes.push_back(static_cast<char>(word.operand));
        } else if (!enters_loop && !word.is_group_marker()) {
            // A plus_end stops the run as well, because the loop may go round again before the
            // words after it.
            end_run();
        }
        // A loop's body is entered since it runs at least once. Optional units, choices and back
        // references are skipped whole.
        gap = enters_loop ? gap + 1 : unit_end(gap);
    }
    end_run();
}

void Program::choose_alphabet() {
    // Without bow or eow in the strip, word bytes need no symbols of their own.
    const ByteSet words = contains(strip, Op::bow) || contains(strip, Op::eow) ? word_bytes() : ByteSet();
    const ByteSet line_ends = ByteSet().set('\n', (cflags & reg_newline) != 0);

    ByteSet literals = line_ends;
    for (const Word word : strip) {
        if (word.op == Op::byte) literals.set(word.operand);
    }
    // A literal starts a run and so does the byte after it, which keeps adjacent literals apart.
    // For a set, only changes of membership matter: b to d, xored with itself shifted by one,
    // leaves b and e. Byte 0 is always a start, so the first byte symbol is 2, as
    // Alphabet::first_of_bytes says.
    ByteSet run_starts = ByteSet().set(0) | literals | literals << 1 | (words ^ words << 1);
    for (const ByteSet& set : sets) run_starts |= set ^ set << 1;

    // The order must match Alphabet::line_edge and Alphabet::open_edge, which index this table.
    alphabet.meanings = {{Neighbour::line_edge}, {Neighbour::open_edge}};
    for (size_t byte = 0; byte < byte_values; ++byte) {
        if (run_starts[byte]) {
            const Neighbour kind = words[byte] ? Neighbour::word : Neighbour::other;
            alphabet.meanings.push_back(
                {line_ends[byte] ? Neighbour::line_edge : kind, static_cast<unsigned char>(byte)});
        }
        // A byte that starts no run shares the symbol of the byte before it.
        alphabet.symbol_of[byte] = static_cast<Symbol>(alphabet.meanings.size() - 1);
    }
}

}  // namespace kiv::regex
