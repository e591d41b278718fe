// One backward scan tells where the rest of a sequence can start; a forward scan of each unit then picks the
// farthest such place. So dissecting takes time linear in the length of the match.
#include "regex/dissector.h"

#include <algorithm>

namespace kiv::regex {
namespace {

// Works out where the groups of a known match lie, with a stack of pieces in place of recursion. A
// piece that is a sequence is cut into units, a single unit is replaced by the part inside it that
// matched, and a group marker writes its position to a slot. Pieces without groups are dropped
// early. Where a unit could end in several places, a backward survey records what can match from
// each position, and a forward scan picks the farthest end that the survey allows. There is one
// survey buffer, so a survey must be used up before the next is made.
constexpr size_t longest_kept_survey = 1024;

}  // namespace

void Dissector::dissect(const Subject& subject, Stretch match, std::span<RegexMatch> slots) {
    pending_.assign(1, {program_.whole(), match});
    while (!pending_.empty()) {
        const Piece piece = pending_.back();
        pending_.pop_back();
        if (!program_.has_groups(piece.part)) continue;
        const Word word = program_.strip[piece.part.first];
        if (program_.unit_end(piece.part.first) != piece.part.last) {
            split_sequence(subject, piece);
        } else if (!word.is_group_marker()) {
            pending_.push_back(inside_unit(subject, piece));
        } else if (word.operand < slots.size()) {
            // A marker takes no bytes, so the start of its stretch is the position to report.
            RegexMatch& slot = slots[word.operand];
            (word.op == Op::lparen ? slot.start : slot.end) = static_cast<std::int32_t>(piece.stretch.from);
        }
    }
    // Clearing the vector would keep its capacity, and one long match would hold on to the memory.
    if (surveyed_.capacity() > longest_kept_survey) surveyed_ = std::vector<Goals>();
}

void Dissector::split_sequence(const Subject& subject, Piece sequence) {
    const std::ptrdiff_t first_pushed = std::ssize(pending_);
    // These names refer to the parameter's own fields, so as units are cut off the left,
    // `sequence` is what remains to be split.
    auto& [rest, stretch] = sequence;
    Goals goal_of_rest = 0;  // its bit in the survey; none before the first survey or beyond its last bit
    while (program_.has_groups(rest)) {
        const Part unit{rest.first, program_.unit_end(rest.first)};
        rest.first = unit.last;
        // Each unit moves the start of the rest one goal further. The unit that prompts a survey
        // uses bit 1, the next ones 2 and 4, and when the bit is shifted out a new survey is due.
        goal_of_rest <<= 1;
        size_t end = stretch.from + (program_.strip[unit.first].takes_byte() ? 1 : 0);
        if (unit.last - unit.first > 1) {
            if (goal_of_rest == 0) {
                // The rest already begins after this unit, but the stretch still begins before it,
                // since the unit's end is not yet known.
                survey(subject, sequence);
                goal_of_rest = 1;
            }
            end = longest_end(subject, {unit, stretch}, goal_of_rest);
        }
        if (program_.has_groups(unit)) pending_.push_back({unit, {stretch.from, end}});
        stretch.from = end;
    }
    // Just the pieces pushed by this call are turned round; older ones stay beneath them.
    std::reverse(pending_.begin() + first_pushed, pending_.end());
}

Dissector::Piece Dissector::inside_unit(const Subject& subject, Piece unit) {
    const Op op = program_.strip[unit.part.first].op;
    if (op == Op::plus_begin) return last_iteration(subject, unit);
    if (op == Op::choice_begin) return fitting_branch(subject, unit);
    const Piece operand{{unit.part.first + 1, unit.part.last - 1}, unit.stretch};
    // An optional part with an empty stretch was either skipped or matched empty. "(a)?" leaves
    // its group unset there, while "(a*)?" sets it to an empty stretch.
    return unit.stretch.from < unit.stretch.to || fits(subject, operand) ? operand : Piece{};
}

Dissector::Piece Dissector::last_iteration(const Subject& subject, Piece loop) {
    survey(subject, loop);
    // Over "abb", "(a|ab|b)+" first takes "ab", as the loop can go on from 2. From 2 it takes "b"
    // up to 3, the end, which this entry allows, so "b" is the last iteration.
    surveyed_.front() = 1;  // after the last iteration no other is needed
    Piece iteration{{loop.part.first + 1, loop.part.last - 1}, loop.stretch};
    for (;;) {
        const size_t end = longest_end(subject, iteration, 1);
        if (end == loop.stretch.to) return iteration;
        iteration.stretch.from = end;
    }
}

Dissector::Piece Dissector::fitting_branch(const Subject& subject, Piece choice) {
    for (Gap link = choice.part.first;;) {
        const Gap next_link = link + program_.strip[link].operand;
        // The last branch needs no test: the choice is known to match and the others have failed.
        // It runs right up to this link, while earlier branches stop a word before theirs.
        if (program_.strip[next_link].op == Op::choice_end) return {{link + 1, next_link}, choice.stretch};
        const Piece branch{{link + 1, next_link - 1}, choice.stretch};
        if (fits(subject, branch)) return branch;
        link = next_link;
    }
}

bool Dissector::fits(const Subject& subject, Piece piece) {
    subject.poll();
    bool reaches_end = false;
    automaton_.run<Scan::forward>(subject, piece.part, piece.stretch, [&](size_t position, Goals) {
        reaches_end = position == piece.stretch.to;
        return true;
    });
    return reaches_end;
}

void Dissector::survey(const Subject& subject, Piece piece) {
    // Both ends count, so a stretch from 3 to 7 has five entries, with 7 at index 0 and 3 at index
    // 4.
    surveyed_.assign(piece.stretch.to - piece.stretch.from + 1, 0);
    automaton_.run<Scan::backward>(subject, piece.part, piece.stretch, [&](size_t position, Goals goals) {
        surveyed_[piece.stretch.to - position] = goals;
        return true;
    });
}

// The farthest end of a match of the part at which the survey found the wanted goal.
size_t Dissector::longest_end(const Subject& subject, Piece piece, Goals wanted) {
    subject.poll();
    size_t end = piece.stretch.from;
    automaton_.run<Scan::forward>(subject, piece.part, piece.stretch, [&](size_t position, Goals) {
        // Counting from the end keeps the survey valid while callers move the start of the stretch
        // forward; its end must be the one surveyed.
        if ((surveyed_[piece.stretch.to - position] & wanted) != 0) end = position;
        return true;
    });
    return end;
}

}  // namespace kiv::regex
