// Runs any part of a program over a subject, in either direction and in linear time.
//
// A state is the set of gaps that the bytes read so far lead to. States and their transitions are worked out
// when first needed and then remembered, so the usual cost of a byte is one table look-up. When they take too
// much memory they are all forgotten.
#pragma once

#include <unordered_map>
#include <utility>

#include "regex/subject.h"

namespace kiv::regex {

enum class Scan : std::uint8_t {
    forward,   // finds the ends of the matches that start at the stretch's start
    backward,  // finds the starts of the matches that end at the stretch's end
    search,    // finds ends of matches that start anywhere; the last is that of the leftmost-longest match
};

// What a scan has found at a position. Bit 0: the part matches. In a backward scan bit n says the same of the
// part without its first n units.
using Goals = std::uint32_t;

inline constexpr unsigned goal_count = 32;

constexpr bool part_matches(Goals goals) {
    return (goals & 1U) != 0;
}

class Automaton {
public:
    static constexpr size_t bytes_between_polls = size_t{1} << 20;

    explicit Automaton(const Program& program);

    // Calls `visit(position, goals)` wherever there are goals, for as long as it returns true. Over
    // remembered states a byte costs a few nanoseconds, so a long subject is polled every so many bytes as
    // well.
    template <Scan scan, class Visit>
    void run(const Subject& subject, Part part, Stretch stretch, Visit visit) {
        constexpr bool backward = scan == Scan::backward;
        size_t position = backward ? stretch.to : stretch.from;
        const size_t stop = backward ? stretch.from : stretch.to;
        StateId state =
            start(scan, part, backward ? subject.symbol_after(position) : subject.symbol_before(position));
        for (; position != stop; backward ? --position : ++position) {
            if (position % bytes_between_polls == 0) subject.poll();
            const Transition step =
                follow(state, subject.symbol_at(backward ? position - 1 : position), subject);
            if (step.goals != 0 && !visit(position, step.goals)) return;
            if (step.next == dead) return;
            state = step.next;
        }
        const Symbol beyond = backward ? subject.symbol_before(stop) : subject.symbol_after(stop);
        if (const Goals goals = follow(state, beyond, subject).goals; goals != 0) visit(stop, goals);
    }

    size_t footprint() const { return bytes_used_ + reached_in_.size() * sizeof(std::uint32_t); }
    void forget_states();

private:
    // Where a state's row starts in the table. Row 0 is not used, which leaves room for these two.
    using StateId = std::uint32_t;
    static constexpr StateId unknown = 0;
    static constexpr StateId dead = 1;

    // Assertions look at the next symbol too, so the goals of a position come with the step that leaves it.
    struct Transition {
        StateId next = unknown;
        Goals goals = 0;
    };

    // In a search, gaps are listed in cohorts by where their match started, the leftmost first.
    static constexpr Gap end_of_cohort = ~Gap{0};

    // The gaps are those of the strip that is run, the mirror in a backward scan; moves that take no byte are
    // yet to be made from them.
    struct State {
        Scan scan;
        Neighbour behind;
        Part part;
        std::vector<Gap> gaps;

        bool operator==(const State&) const = default;
    };

    struct StateHash {
        size_t operator()(const State& state) const;
    };

    Transition follow(StateId state, Symbol symbol, const Subject& subject) {
        const Transition known = table_[state + symbol];
        if (known.next != unknown) [[likely]]
            return known;
        subject.poll();
        return work_out(state, symbol);
    }

    StateId start(Scan scan, Part part, Symbol behind);
    Transition work_out(StateId id, Symbol symbol);
    void advance(const State& state, Symbol symbol, std::vector<Gap>& next_gaps);
    Goals goals_reached(const State& state) const;
    StateId remember(State state);

    void reach(Gap gap) {
        if (std::exchange(reached_in_[gap], round_) != round_) pending_.push_back(gap);
    }

    bool was_reached(Gap gap) const { return reached_in_[gap] == round_; }
    size_t row_length() const { return program_.alphabet.meanings.size(); }

    const Program& program_;
    std::vector<Transition> table_;
    std::unordered_map<State, StateId, StateHash> ids_;
    std::vector<const State*> states_;  // by row
    std::unordered_map<std::uint64_t, StateId> starts_;
    size_t bytes_used_ = 0;

    // For working out one transition.
    std::vector<std::uint32_t> reached_in_;
    std::uint32_t round_ = 0;
    std::vector<Gap> pending_;
};

}  // namespace kiv::regex
