#include "main/ticks.h"

#include <algorithm>
#include <vector>

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

ProcessLocal<std::vector<TickCallback>> callbacks;

}  // namespace

void kiv_tick_callback_add(TickCallback callback) {
    callbacks->push_back(callback);
}

void kiv_tick_callback_remove(TickCallback callback) {
    const auto found = std::ranges::find(*callbacks, callback);
    if (found != callbacks->end()) callbacks->erase(found);
}

// By position, because a callback may change the list.
void kiv_tick_run_all(Long interval) {
    for (size_t i = 0; i < callbacks->size(); ++i) (*callbacks)[i](interval);
}

}  // namespace kiv
