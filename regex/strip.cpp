// Laying out alternation and repetition in the strip.
#include "regex/strip.h"

#include <algorithm>
#include <array>

namespace kiv::regex {
namespace {

// Bounds copy their operand, so nested ones would otherwise take all memory.
constexpr size_t most_words = size_t{1} << 20;

// Words that "{0}" drops again take no memory, but they do take time.
constexpr size_t most_words_written = 16 * most_words;

}  // namespace

// Reversing puts each end word ahead of its begin word, and flipping the lowest bit swaps the two
// back: plus_end, 11, becomes plus_begin, 10. Operands stay, as distances are equal from both
// sides. Bytes and sets must be left out, or the flip would turn one into the other.
Strip mirrored(const Strip& strip) {
    Strip image(strip.rbegin(), strip.rend());
    for (Word& word : image) {
        if (!word.takes_byte()) word.op = static_cast<Op>(static_cast<unsigned>(word.op) ^ 1U);
    }
    return image;
}

void StripBuilder::emit(Op op, size_t operand) {
    make_room(1);
    words_.push_back({op, static_cast<std::uint32_t>(operand)});
}

void StripBuilder::emit(std::span<const Word> words) {
    make_room(words.size());
    words_.insert(words_.end(), words.begin(), words.end());
}

// The starts must ascend, and the last branch runs to the end of the strip. For x|y|z with one
// word each, the operands are choice_begin 3, or1 2, or2 3, or1 3, or2 2, choice_end 3.
void StripBuilder::make_choice(std::span<const Gap> branch_starts) {
    const Gap start = branch_starts.front();
    // The branches are moved out because new words have to go between them.
    const Strip branches = take_from(start);
    for (size_t i = 0; i < branch_starts.size(); ++i) {
        const bool is_first = i == 0;
        const bool is_last = i + 1 == branch_starts.size();
        const size_t from = branch_starts[i] - start;
        const size_t length = (is_last ? branches.size() : branch_starts[i + 1] - start) - from;
        emit(is_first ? Op::choice_begin : Op::or2, length + (is_last ? 1 : 2));
        emit(std::span(branches).subspan(from, length));
        emit(is_last ? Op::choice_end : Op::or1, length + (is_first ? 1 : 2));
    }
}

void StripBuilder::make_star(Gap operand) {
    // The operand's gap now holds plus_begin, so the quest pair encloses the whole loop.
    make_plus(operand);
    enclose(operand, Op::quest_begin, Op::quest_end);
}

void StripBuilder::make_optional(Gap operand) {
    // The second branch starts where the strip ends, so it is empty.
    make_choice(std::array{operand, here()});
}

// The optional copies come last but one, so that it is the final copy whose groups are reported.
void StripBuilder::make_bounded(Gap operand, unsigned least, unsigned most) {
    const Strip original = take_from(operand);
    // For "{0}" the operand has already been cut off and nothing replaces it.
    if (most == 0) return;
    const auto emit_copy = [&] {
        const Gap start = here();
        emit(original);
        return start;
    };
    // x{2,4} becomes x x? x? x, and x{2,} becomes x x+. A least of 0 is laid out as 1 and made
    // optional as a whole at the end, so x{0,2} becomes (x? x)?.
    const unsigned required = std::max(least, 1U);
    for (unsigned count = 1; count < required; ++count) emit_copy();
    if (most == unbounded) {
        make_plus(emit_copy());
    } else {
        for (unsigned count = required; count < most; ++count) make_optional(emit_copy());
        emit_copy();
    }
    if (least == 0) make_optional(operand);
}

Strip StripBuilder::finish() && {
    words_.shrink_to_fit();
    return std::move(words_);
}

void StripBuilder::make_room(size_t count) {
    // This count never goes down, even when take_from shortens the strip, so it bounds the work as
    // well as the size. Both limits are checked before the words are added.
    words_written_ += count;
    require(words_.size() + count <= most_words && words_written_ <= most_words_written, RegexCode::espace);
}

void StripBuilder::enclose(Gap operand, Op begin, Op end) {
    // Measured before the insertion, which moves the operand up by one: one word gives 2, the
    // distance from begin to end either way.
    const std::uint32_t distance = here() - operand + 1;
    words_.insert(words_.begin() + operand, {begin, distance});
    emit(end, distance);
}

Strip StripBuilder::take_from(Gap start) {
    // A copy, because the caller emits these words again into the strip they came from.
    Strip taken(words_.begin() + start, words_.end());
    words_.resize(start);
    return taken;
}

}  // namespace kiv::regex
