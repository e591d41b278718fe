#include "engine/value/hash.h"

#include <cstring>

#include "platform/entropy.h"

namespace kiv {
namespace {

template <class Word>
std::uint64_t load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Both halves of a full product, in which every input bit reaches every output bit.
std::uint64_t fold_product(std::uint64_t a, std::uint64_t b) {
    const __uint128_t product = static_cast<__uint128_t>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

}  // namespace

const HashSecret hash_secret{system_random(), system_random(), system_random() | 1};

std::uint32_t hash_bytes(std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    std::uint64_t state = hash_secret.second;
    for (; left > 16; next += 16, left -= 16) {
        state = fold_product(load<std::uint64_t>(next) ^ hash_secret.first,
                             load<std::uint64_t>(next + 8) ^ state);
    }

    // The two words of the rest may overlap; the length tells such texts apart.
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (left >= 8) {
        a = load<std::uint64_t>(next);
        b = load<std::uint64_t>(next + left - 8);
    } else if (left >= 4) {
        a = load<std::uint32_t>(next);
        b = load<std::uint32_t>(next + left - 4);
    } else if (left > 0) {
        a = load<std::uint8_t>(next) << 8 | load<std::uint8_t>(next + left / 2);
        b = load<std::uint8_t>(next + left - 1);
    }
    state = fold_product(a ^ hash_secret.first, b ^ state);
    const auto hash = static_cast<std::uint32_t>(fold_product(state ^ bytes.size(), hash_secret.second));
    return hash != 0 ? hash : 1;
}

}  // namespace kiv
