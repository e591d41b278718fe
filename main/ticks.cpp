/*
 * Keeps one list of native callbacks for the process and runs them in the order they were added.
 */
#include "main/ticks.h"

#include <vector>

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

ProcessLocal<std::vector<TickCallback>> callbacks;

}  // namespace

void kiv_tick_callback_add(TickCallback callback) {
    callbacks->push_back(callback);
}

void kiv_tick_run_all(Long interval) {
    // A callback must not add another one here, since a growing vector invalidates the loop's
    // iterators.
    for (const TickCallback callback : *callbacks) callback(interval);
}

}  // namespace kiv
