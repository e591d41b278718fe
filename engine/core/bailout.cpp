/*
 * Throws for an armed guard, or ends the process without running destructors.
 */
#include "engine/core/bailout.h"

#include <cstdlib>

namespace kiv {

void vorn_bailout() {
    if (armed_bailout_guards == 0) std::_Exit(-1);
    throw Bailout{};
}

}  // namespace kiv
