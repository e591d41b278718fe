// A byte search for the must string, a forward scan for the match's end, a backward scan for its start, and
// then the groups; each step only if the caller's question is still open.
#include "regex/matcher.h"

#include <algorithm>
#include <cstring>

#include "regex/backtracker.h"

namespace kiv::regex {

template <class Visit>
void Matcher::visit_ends(const Subject& subject, size_t from, Visit visit) {
    const Stretch rest{from, subject.size()};
    if (program_.is_anchored) return automaton_.run<Scan::forward>(subject, program_.whole(), rest, visit);
    automaton_.run<Scan::search>(subject, program_.whole(), rest, visit);
}

bool Matcher::match(const Subject& subject, std::span<RegexMatch> slots) {
    const std::optional<size_t> from = earliest_start(subject);
    if (!from) return false;
    if (program_.has_back_references) return match_with_back_references(subject, *from, slots);
    if (slots.empty() && !program_.is_fixed_width) {
        bool found = false;
        visit_ends(subject, *from, [&](size_t, Goals) { return !(found = true); });
        return found;
    }

    const std::optional<Stretch> found =
        program_.is_fixed_width ? find_fixed_width(subject, *from) : find(subject, *from);
    if (!found || slots.empty()) return found.has_value();
    std::ranges::fill(slots, RegexMatch{});
    slots[0] = {static_cast<std::int32_t>(found->from), static_cast<std::int32_t>(found->to)};
    if (slots.size() > 1) dissector_.dissect(subject, *found, slots);
    return true;
}

// Nothing when the must string rules a match out. An anchored scan fails sooner than a search for it would.
std::optional<size_t> Matcher::earliest_start(const Subject& subject) const {
    const std::string& must = program_.must.bytes;
    if (must.empty() || program_.is_anchored) return 0;
    const std::string_view text = subject.text();
    if (text.size() < must.size()) return std::nullopt;
    const auto* const found =
        static_cast<const char*>(memmem(text.data(), text.size(), must.data(), must.size()));
    if (found == nullptr) return std::nullopt;
    return program_.must.starts_match ? found - text.data() : 0;
}

// Trying each start in turn is quick where the automaton would need a state for each start that is still
// open. Where the starts have much in common, as in a long run of one byte, the automaton's remembered states
// are quicker, so it takes over once the tries have cost more than a few steps for each byte of the subject.
std::optional<Stretch> Matcher::find_fixed_width(const Subject& subject, size_t from) {
    constexpr size_t least_patience = size_t{1} << 20;
    constexpr size_t steps_per_byte = 16;
    const std::string_view text = subject.text();
    const Strip& strip = program_.strip;
    size_t patience = std::max(least_patience, steps_per_byte * text.size());
    for (size_t start = from; text.size() - start >= strip.size(); ++start) {
        subject.poll();
        size_t matched = 0;
        while (matched < strip.size() &&
               program_.accepts(strip[matched], static_cast<unsigned char>(text[start + matched])))
            ++matched;
        if (matched == strip.size()) return Stretch{start, start + strip.size()};
        if (matched >= patience) return find(subject, start);
        patience -= matched + 1;
    }
    return std::nullopt;
}

std::optional<Stretch> Matcher::find(const Subject& subject, size_t from) {
    std::optional<Stretch> found;
    visit_ends(subject, from, [&](size_t end, Goals) {
        found = {from, end};
        return true;
    });
    if (!found || program_.is_anchored) return found;
    automaton_.run<Scan::backward>(subject, program_.whole(), *found, [&](size_t start, Goals goals) {
        if (part_matches(goals)) found->from = start;
        return true;
    });
    return found;
}

// The automaton takes a reference for anything that its group could match, and so finds only candidates.
bool Matcher::match_with_back_references(const Subject& subject, size_t from, std::span<RegexMatch> slots) {
    while (from <= subject.size()) {
        const std::optional<Stretch> candidate = find(subject, from);
        if (!candidate) break;
        if (match_by_backtracking(program_, subject, *candidate, slots)) return true;
        from = candidate->from + 1;
    }
    return false;
}

}  // namespace kiv::regex
