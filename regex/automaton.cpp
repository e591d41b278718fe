// Working out and remembering the automaton's states.
#include "regex/automaton.h"

#include <algorithm>

namespace kiv::regex {
namespace {

// Compared before a state is added, so the use can pass it by the state that is then made.
constexpr size_t memory_budget = size_t{8} << 20;

// About what the containers spend on a state besides its gaps and its row.
constexpr size_t state_overhead = 128;

// A key of starts_ holds two gaps of this width below the kind of scan. A gap of 2^24 or more
// would run into its neighbour and confuse different starts.
constexpr unsigned gap_bits = 24;

}  // namespace

// The scan and the part's start are left out. That costs at most some collisions, since equality
// compares every field.
size_t Automaton::StateHash::operator()(const State& state) const {
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15;
    std::uint64_t hash = std::uint64_t{state.part.last} << 2 | static_cast<unsigned>(state.behind);
    for (const Gap gap : state.gaps) hash = hash * multiplier + gap;
    return hash;
}

Automaton::Automaton(const Program& program) : program_(program) {
    forget_states();
}

// Makes every StateId and every pointer in states_ invalid. The table keeps one unused row, so the
// first new id is row_length() and cannot be taken for unknown.
void Automaton::forget_states() {
    starts_.clear();
    states_.assign(1, nullptr);
    ids_.clear();
    table_.assign(row_length(), {});
    table_.shrink_to_fit();
    bytes_used_ = 0;
    reached_in_.assign(program_.strip.size() + 1, 0);
    // Goes back to 0 together with the marks. work_out raises it before it reaches anything, so no
    // gap then counts as reached.
    round_ = 0;
    pending_.clear();
}

Automaton::StateId Automaton::start(Scan scan, Part part, Symbol behind) {
    const Neighbour neighbour = program_.alphabet.meanings[behind].neighbour;
    const std::uint64_t kind = static_cast<unsigned>(scan) << 2 | static_cast<unsigned>(neighbour);
    const std::uint64_t key = (kind << gap_bits | part.first) << gap_bits | part.last;
    if (const auto found = starts_.find(key); found != starts_.end()) return found->second;

    if (bytes_used_ > memory_budget) forget_states();
    const Gap length = program_.whole().last;
    // A backward scan runs the mirror, where positions count from the other end: in a program of
    // length 10, part 2 to 5 becomes 5 to 8.
    State state{scan, neighbour,
                scan == Scan::backward ? Part{length - part.last, length - part.first} : part};
    // A search starts without gaps, because work_out itself adds the part's start at each
    // position.
    if (scan != Scan::search) state.gaps = {state.part.first, end_of_cohort};
    return starts_[key] = remember(std::move(state));
}

Automaton::Transition Automaton::work_out(StateId id, Symbol symbol) {
    if (bytes_used_ > memory_budget) {
        // Copied, because the original lives in ids_, which is about to be cleared. Its old id
        // means nothing afterwards, so it gets a new one.
        State survivor = *states_[id / row_length()];
        forget_states();
        id = remember(std::move(survivor));
    }
    const State& state = *states_[id / row_length()];
    State next{state.scan, program_.alphabet.meanings[symbol].neighbour, state.part};

    // A gap belongs to the first cohort that reaches it. Once a cohort has matched, only it and those that
    // started before it can still do better, and no new one is started.
    ++round_;
    // With the gaps 4, end, 6, end, the moves from 4 are made first. If they reach the part's end,
    // the loop stops and 6 is dropped.
    for (const Gap gap : state.gaps) {
        if (gap != end_of_cohort) {
            reach(gap);
            continue;
        }
        advance(state, symbol, next.gaps);
        if (was_reached(state.part.last)) break;
    }
    // The match that would start here is the rightmost so far, so its cohort comes last.
    if (state.scan == Scan::search && !was_reached(state.part.last)) {
        reach(state.part.first);
        advance(state, symbol, next.gaps);
    }
    if (state.scan == Scan::search && was_reached(state.part.last)) next.scan = Scan::forward;

    const Goals goals = goals_reached(state);
    // A search without gaps lives on, since a match may still start further along.
    const bool is_dead = next.gaps.empty() && next.scan != Scan::search;
    const Transition step{is_dead ? dead : remember(std::move(next)), goals};
    // Stored by index and only now, because remember may have moved the table.
    return table_[id + symbol] = step;
}

// Makes every move from the pending gaps that takes no byte, and adds the gaps that the symbol then leads to
// as one cohort.
void Automaton::advance(const State& state, Symbol symbol, std::vector<Gap>& next_gaps) {
    const Strip& strip = state.scan == Scan::backward ? program_.mirror : program_.strip;
    const Alphabet::Meaning ahead = program_.alphabet.meanings[symbol];
    const std::ptrdiff_t cohort_start = std::ssize(next_gaps);
    while (!pending_.empty()) {
        const Gap gap = pending_.back();
        pending_.pop_back();
        // The words from here on lie outside the part.
        if (gap == state.part.last) continue;
        const Word word = strip[gap];
        if (word.takes_byte()) {
            const bool is_byte = symbol >= Alphabet::first_of_bytes;
            if (is_byte && program_.accepts(word, ahead.sample)) next_gaps.push_back(gap + 1);
        } else if (word.is_assertion()) {
            if (assertion_holds(word.op, state.behind, ahead.neighbour)) reach(gap + 1);
        } else if (word.op == Op::or1) {
            // Out of the choice by way of the ends of the later branches.
            const Gap next_link = gap + 1 + strip[gap + 1].operand;
            reach(strip[next_link].op == Op::or2 ? next_link - 1 : next_link);
        } else {
            reach(gap + 1);
            // Back to the loop's first word: from an end at 5 with operand 3 to 5 - 3 + 1 = 3. The
            // marks of the round stop a body that takes no byte from going round for ever.
            if (word.op == Op::plus_end) reach(gap - word.operand + 1);
            if (word.op == Op::quest_begin || word.op == Op::choice_begin) reach(gap + word.operand);
            // The last or2 leads to the choice's end instead. Following it would leave the choice
            // without matching a branch.
            if (word.op == Op::or2 && strip[gap + word.operand].op == Op::or2) reach(gap + word.operand);
        }
    }
    if (std::ssize(next_gaps) == cohort_start) return;
    // The order of discovery depends on the path taken. Sorting lets the same set of gaps be
    // recognised as the same state.
    std::sort(next_gaps.begin() + cohort_start, next_gaps.end());
    next_gaps.push_back(end_of_cohort);
}

Goals Automaton::goals_reached(const State& state) const {
    if (state.scan != Scan::backward) return was_reached(state.part.last) ? 1 : 0;
    const Gap length = program_.whole().last;
    Goals goals = 0;
    // The part's start in the unmirrored program. For length 10 and part 2 to 5, bit 0 tests
    // mirror gap 8; if the first unit ends at 3, bit 1 tests gap 7.
    Gap gap = length - state.part.last;
    for (unsigned bit = 0; bit < goal_count && length - gap >= state.part.first; ++bit) {
        if (was_reached(length - gap)) goals |= Goals{1} << bit;
        if (gap == length) break;
        gap = program_.unit_end(gap);
    }
    return goals;
}

// The id of a new state is the table's size, where its row is then added with all steps unknown.
// Rows and states_ must grow together, as id / row_length() is the index. The pointer stays good
// because the map does not move its keys when it grows.
Automaton::StateId Automaton::remember(State state) {
    const auto [entry, is_new] = ids_.try_emplace(std::move(state), static_cast<StateId>(table_.size()));
    if (is_new) {
        states_.push_back(&entry->first);
        table_.resize(table_.size() + row_length());
        bytes_used_ +=
            state_overhead + entry->first.gaps.capacity() * sizeof(Gap) + row_length() * sizeof(Transition);
    }
    return entry->second;
}

}  // namespace kiv::regex
