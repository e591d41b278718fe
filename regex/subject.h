// What one call of regexec works on.
#pragma once

#include "regex/program.h"

namespace kiv::regex {

// The bytes between two positions of the subject.
struct Stretch {
    size_t from;
    size_t to;
};

// Holds only a view of the text and a reference to the alphabet, so both must outlive it.
class Subject {
public:
    Subject(std::string_view text, const Alphabet& alphabet, unsigned eflags, RegexPoll poll_hook)
        : text_(text), alphabet_(alphabet), eflags_(eflags), poll_(poll_hook) {}

    std::string_view text() const { return text_; }
    size_t size() const { return text_.size(); }

    // Needs a position below size(). Without the cast, a byte above 127 could be a negative index
    // where char is signed.
    Symbol symbol_at(size_t position) const {
        return alphabet_.symbol_of[static_cast<unsigned char>(text_[position])];
    }

    // At position 0 no byte lies before, so the flags decide what the edge means.
    Symbol symbol_before(size_t position) const {
        return position > 0 ? symbol_at(position - 1) : edge(reg_notbol);
    }

    Symbol symbol_after(size_t position) const {
        return position < size() ? symbol_at(position) : edge(reg_noteol);
    }

    // With reg_notbol, a bol at position 0 sees open_edge and fails. After a newline it holds only
    // if the alphabet gave that byte the meaning line_edge.
    bool satisfies(Op assertion, size_t position) const {
        return assertion_holds(assertion, alphabet_.meanings[symbol_before(position)].neighbour,
                               alphabet_.meanings[symbol_after(position)].neighbour);
    }

    // The hook may throw, so callers must be ready to be left here.
    void poll() const {
        if (poll_ != nullptr) poll_();
    }

private:
    // `denial` is the regexec flag that says this end of the subject is no edge of a line or word.
    Symbol edge(unsigned denial) const {
        return (eflags_ & denial) != 0 ? Alphabet::open_edge : Alphabet::line_edge;
    }

    std::string_view text_;
    const Alphabet& alphabet_;
    unsigned eflags_;
    RegexPoll poll_;
};

}  // namespace kiv::regex
