// Mutations that move whole statements, arguments and words, and so tend to leave a text well formed.
// Changing bytes alone would rarely get a script past the parser.
#include <algorithm>
#include <array>
#include <random>
#include <string>

extern "C" size_t LLVMFuzzerMutate(char* data, size_t size, size_t max_size);

namespace {

// Each set of bytes cuts a text into pieces of one kind.
constexpr std::array<std::string_view, 4> separator_sets{"\n", ";{}", ",;()[]{}=", " \n,;()[]{}=.&|\"'<>:"};

struct Piece {
    size_t start;
    size_t size;
};

Piece pick_piece(std::string_view text, std::string_view separators, std::minstd_rand& random) {
    const size_t inside = random() % (text.size() + 1);
    const size_t start = text.substr(0, inside).find_last_of(separators) + 1;  // npos becomes 0
    return {start, std::min(text.find_first_of(separators, inside), text.size()) - start};
}

// Puts a piece of `donor` in the place of one of `text`, or before it.
size_t splice(std::string text, std::string_view donor, char* result, size_t max_size, unsigned seed) {
    std::minstd_rand random(seed);
    const std::string_view separators = separator_sets[random() % separator_sets.size()];
    const Piece from = pick_piece(donor, separators, random);
    const Piece to = pick_piece(text, separators, random);
    if (random() % 3 == 0) {
        text.insert(to.start, donor, from.start, from.size + 1);
    } else {
        text.replace(to.start, to.size, donor, from.start, from.size);
    }
    return text.copy(result, max_size);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(char* data, size_t size, size_t max_size, unsigned seed) {
    if (seed % 4 != 0) return LLVMFuzzerMutate(data, size, max_size);
    return splice({data, size}, {data, size}, data, max_size, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const char* data, size_t size, const char* donor,
                                            size_t donor_size, char* result, size_t max_size, unsigned seed) {
    return splice({data, size}, {donor, donor_size}, result, max_size, seed);
}
