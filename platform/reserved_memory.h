// Address space that costs memory only where it has been written.
#pragma once

#include <cstddef>
#include <span>

namespace kiv {

// Empty when the system refuses.
std::span<std::byte> reserve_address_space(std::size_t size);
void release_address_space(std::span<std::byte> space);

}  // namespace kiv
