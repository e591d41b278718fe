// A depth-first walk of the strip, with its own stack. Branches are tried in order, an operand before its
// absence, and another iteration before leaving a loop. A choice is entered only once in each state that
// matters to what follows it, which keeps the optional copies of a bound from being tried in every mix.
#include "regex/backtracker.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

namespace kiv::regex {
namespace {

constexpr size_t most_pending_steps = size_t{1} << 23;
constexpr std::int32_t unset = -1;

// The states remembered take at most about this many numbers, counting what the table needs for each one.
constexpr size_t most_remembered_numbers = size_t{1} << 22;
constexpr size_t numbers_kept_for_a_state = 16;

class Backtracker {
public:
    Backtracker(const Program& program, const Subject& subject, Stretch candidate)
        : program_(program),
          subject_(subject),
          candidate_(candidate),
          position_(static_cast<std::int32_t>(candidate.from)),
          registers_(loop_register(program.whole().last), unset) {}

    bool find_longest(std::span<RegexMatch> slots) {
        std::int32_t best_end = unset;
        do {
            subject_.poll();
            if (!walk_to_end() || position_ <= best_end) continue;
            best_end = position_;
            report(slots);
        } while (std::cmp_not_equal(best_end, candidate_.to) && resume_alternative());
        return best_end != unset;
    }

private:
    // On the way back: a register to restore, or another way on to try.
    struct Step {
        bool is_alternative;
        std::uint32_t register_or_gap;
        std::int32_t position;
    };

    // Registers hold positions: the start and end of each group, then where each loop's iteration began.
    static size_t start_register(size_t group) { return 2 * group; }
    static size_t end_register(size_t group) { return 2 * group + 1; }
    size_t loop_register(Gap loop) const { return start_register(program_.nsub + 1) + loop; }

    RegexMatch captured(size_t group) const {
        return {registers_[start_register(group)], registers_[end_register(group)]};
    }

    std::string_view rest() const { return subject_.text().substr(position_, candidate_.to - position_); }

    bool walk_to_end() {
        while (gap_ < program_.strip.size()) {
            if (!cross_word()) return false;
        }
        return true;
    }

    bool cross_word() {
        const Gap at = gap_++;
        const Word word = program_.strip[at];
        if (word.is_assertion()) return subject_.satisfies(word.op, position_);
        switch (word.op) {
            case Op::byte:
            case Op::set: return !rest().empty() && program_.accepts(word, subject_.text()[position_++]);
            case Op::back_begin: gap_ = program_.unit_end(at); return repeat_group(captured(word.operand));
            case Op::lparen: record(start_register(word.operand)); break;
            case Op::rparen: record(end_register(word.operand)); break;
            case Op::plus_begin: record(loop_register(at)); break;
            case Op::plus_end: iterate(at - word.operand); break;
            case Op::quest_begin: offer(at + word.operand); break;
            case Op::choice_begin: return enter_choice(at);
            case Op::or2: offer_next_branch(at); break;
            case Op::or1: gap_ = past_choice(at); break;
            default: break;
        }
        return true;
    }

    bool enter_choice(Gap choice) {
        if (!is_new_state(choice)) return false;
        offer(choice + program_.strip[choice].operand);
        return true;
    }

    // What decides where a walk from a choice can end: the gap, the position, the groups that back-references
    // read and where the iterations of the loops around it began. The other registers are written before they
    // are read, or read only to report a match. A walk that comes to a choice in a state from which an
    // earlier walk set out can only reach ends that the search has seen already, so it can report nothing.
    bool is_new_state(Gap choice) {
        State state{choice, static_cast<char32_t>(position_)};
        for (const size_t group : program_.referenced_groups) {
            state += static_cast<char32_t>(registers_[start_register(group)]);
            state += static_cast<char32_t>(registers_[end_register(group)]);
        }
        for (Gap loop = program_.enclosing_loop(choice); loop != Program::no_loop;
             loop = program_.enclosing_loop(loop))
            state += static_cast<char32_t>(registers_[loop_register(loop)]);
        if (seen_states_.contains(state)) return false;
        remembered_numbers_ += numbers_kept_for_a_state + state.size();
        if (remembered_numbers_ <= most_remembered_numbers) seen_states_.insert(std::move(state));
        return true;
    }

    // A branch is entered at the or2 before it, which offers the branch after it.
    void offer_next_branch(Gap or2) {
        const Gap next = or2 + program_.strip[or2].operand;
        if (program_.strip[next].op == Op::or2) offer(next);
    }

    // From the or1 that ends a branch along the chain of or2s to the choice's end.
    Gap past_choice(Gap or1) const {
        Gap link = or1 + 1;
        while (program_.strip[link].op == Op::or2) link += program_.strip[link].operand;
        return link + 1;
    }

    bool repeat_group(RegexMatch group) {
        if (!group.took_part() || !rest().starts_with(group.in(subject_.text()))) return false;
        position_ += group.end - group.start;
        return true;
    }

    // An iteration that took nothing ends its loop.
    void iterate(Gap loop) {
        if (registers_[loop_register(loop)] == position_) return;
        offer(gap_);
        gap_ = loop;
    }

    void record(size_t index) {
        push({false, static_cast<std::uint32_t>(index), std::exchange(registers_[index], position_)});
    }

    void offer(Gap alternative) { push({true, alternative, position_}); }

    void push(Step step) {
        require(trail_.size() < most_pending_steps, RegexCode::espace);
        trail_.push_back(step);
    }

    bool resume_alternative() {
        while (!trail_.empty()) {
            const Step step = trail_.back();
            trail_.pop_back();
            if (step.is_alternative) {
                gap_ = step.register_or_gap;
                position_ = step.position;
                return true;
            }
            registers_[step.register_or_gap] = step.position;
        }
        return false;
    }

    void report(std::span<RegexMatch> slots) const {
        for (size_t group = 1; group < slots.size(); ++group) {
            slots[group] = group <= program_.nsub ? captured(group) : RegexMatch{};
        }
        if (!slots.empty()) slots[0] = {static_cast<std::int32_t>(candidate_.from), position_};
    }

    const Program& program_;
    const Subject& subject_;
    Stretch candidate_;
    Gap gap_ = 0;
    std::int32_t position_;
    std::vector<std::int32_t> registers_;
    std::vector<Step> trail_;

    using State = std::u32string;  // numbers, kept as a string so that the library can hash them
    std::unordered_set<State> seen_states_;
    size_t remembered_numbers_ = 0;
};

}  // namespace

bool match_by_backtracking(const Program& program, const Subject& subject, Stretch candidate,
                           std::span<RegexMatch> slots) {
    return Backtracker(program, subject, candidate).find_longest(slots);
}

}  // namespace kiv::regex
