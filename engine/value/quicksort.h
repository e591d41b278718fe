// The engine's quicksort. Scripts see the order of ties and of the calls to their comparison, and may compare
// inconsistently, so no other algorithm can stand in for it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "engine/core/bailout.h"

namespace kiv {

// Splits around the middle element, and returns where that ends up.
template <class T, class Compare>
std::size_t partition_elements(std::span<T> range, Compare& compare) {
    std::swap(range[0], range[(range.size() - 1) / 2]);
    std::size_t i = 1;
    std::size_t j = range.size() - 1;
    for (;;) {
        while (i < j && compare(range[0], range[i]) > 0) ++i;
        while (j >= i && compare(range[j], range[0]) > 0) --j;
        if (i >= j) break;
        std::swap(range[i++], range[j--]);
    }
    std::swap(range[0], range[j]);
    return j;
}

// `compare(a, b)` is positive when a belongs after b.
template <class T, class Compare>
void vorn_sort_elements(std::span<T> elements, Compare compare) {
    // The larger part always waits, so each waiting range is at least twice the size of the next.
    std::array<std::span<T>, 64> waiting{elements};
    for (std::size_t count = 1; count > 0;) {
        std::span<T> range = waiting[--count];
        while (range.size() > 1) {
            vorn_poll_interrupt();
            const std::size_t pivot = partition_elements(range, compare);
            std::span<T> smaller = range.first(pivot);
            std::span<T> larger = range.subspan(pivot + 1);
            if (smaller.size() > larger.size()) std::swap(smaller, larger);
            if (larger.size() > 1) waiting[count++] = larger;
            range = smaller;
        }
    }
}

}  // namespace kiv
