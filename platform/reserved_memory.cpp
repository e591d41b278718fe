/*
 * Reservations are private anonymous mappings; a failed one becomes an empty span, which the
 * release function skips, so callers may pass it on unchecked.
 */
#include "platform/reserved_memory.h"

#include <sys/mman.h>

namespace kiv {

std::span<std::byte> reserve_address_space(std::size_t size) {
    void* start =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED) return {};
    return {static_cast<std::byte*>(start), size};
}

void release_address_space(std::span<std::byte> space) {
    if (!space.empty()) munmap(space.data(), space.size());
}

}  // namespace kiv
