// The engine's quicksort. Scripts see the order of ties and of the calls to their comparison, and may compare
// inconsistently, so no other algorithm can stand in for it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "engine/core/bailout.h"

namespace kiv {

// A type whose elements point at what they compare may say where, by an overload that argument-dependent
// look-up finds: the scans below then ask the cache for it a few elements ahead. Sorting touches the elements
// in an order that the processor cannot guess, and a comparison that calls a script waits on memory more than
// on anything else.
template <class T>
void prefetch_sort_element(const T&) {}

inline constexpr std::size_t sort_prefetch_distance = 8;

// Splits around the middle element, and returns where that ends up.
template <class T, class Compare>
std::size_t partition_elements(std::span<T> range, Compare& compare) {
    std::swap(range[0], range[(range.size() - 1) / 2]);
    std::size_t i = 1;
    std::size_t j = range.size() - 1;
    const auto ahead = [&](std::size_t place) {
        if (place < range.size()) prefetch_sort_element(range[place]);
    };
    for (;;) {
        while (i < j && (ahead(i + sort_prefetch_distance), compare(range[0], range[i]) > 0)) ++i;
        while (j >= i && (ahead(j - sort_prefetch_distance), compare(range[j], range[0]) > 0)) --j;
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
