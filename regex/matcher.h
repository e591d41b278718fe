// Finds the leftmost-longest match of a program.
#pragma once

#include <optional>

#include "regex/dissector.h"

namespace kiv::regex {

// Holds one program together with the automaton and dissector that run it, and keeps their working
// state from one match to the next. A match changes that state, so it is not const.
class Matcher {
public:
    explicit Matcher(Program program) : program_(std::move(program)) {}
    // The dissector refers to this object's program and automaton, and a copied one would go on
    // referring to the source's.
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    const Program& program() const { return program_; }
    size_t footprint() const { return program_.footprint() + automaton_.footprint(); }

    bool match(const Subject& subject, std::span<RegexMatch> slots);

    // Running out of memory can leave a state half remembered.
    void recover() { automaton_.forget_states(); }

private:
    std::optional<size_t> earliest_start(const Subject& subject) const;
    std::optional<Stretch> find(const Subject& subject, size_t from);
    std::optional<Stretch> find_fixed_width(const Subject& subject, size_t from);
    bool match_with_back_references(const Subject& subject, size_t from, std::span<RegexMatch> slots);

    template <class Visit>
    void visit_ends(const Subject& subject, size_t from, Visit visit);

    // The order matters: each member is initialised from those above it.
    const Program program_;
    Automaton automaton_{program_};
    Dissector dissector_{program_, automaton_};
};

}  // namespace kiv::regex
