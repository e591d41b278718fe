#include "engine/core/unit_state.h"

#include <utility>

namespace kiv {
namespace {

UnitStateLink*& newest_of(Lifetime lifetime) {
    static constinit UnitStateLink* request = nullptr;
    static constinit UnitStateLink* process = nullptr;
    return lifetime == Lifetime::request ? request : process;
}

}  // namespace

void UnitStateLink::enlist(Lifetime lifetime, Destroy destroy) {
    destroy_ = destroy;
    older_ = std::exchange(newest_of(lifetime), this);
}

// A destructor may bring another unit's state back; the loop then destroys that as well.
void UnitStateLink::destroy_all(Lifetime lifetime) {
    UnitStateLink*& newest = newest_of(lifetime);
    while (newest != nullptr) {
        UnitStateLink& link = *std::exchange(newest, newest->older_);
        link.destroy_(link);
    }
}

}  // namespace kiv
