// The hash of table keys. It is keyed with a secret, so that a client cannot choose keys that collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv {

struct HashSecret {
    std::uint64_t first;
    std::uint64_t second;
    std::uint64_t chain_multiplier;
};

// Drawn when the library is loaded. No script can observe it.
extern const HashSecret hash_secret;

// Never 0, which stands for "not computed yet".
std::uint32_t hash_bytes(std::string_view bytes);

}  // namespace kiv
