/*
 * Draws 64 random bits from getrandom, or joins two 32-bit draws of std::random_device if that
 * fails.
 */
#include "platform/entropy.h"

#include <sys/random.h>

#include <random>

namespace kiv {

std::uint64_t system_random() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) == sizeof bits) return bits;
    std::random_device device;
    return std::uint64_t{device()} << 32 | device();
}

}  // namespace kiv
