#include "engine/executor/scope.h"

#include <algorithm>

#include "engine/core/unit_state.h"
#include "engine/module/running_script.h"

namespace kiv {
namespace {

// The request arrays alone take 13 names, and a page's own variables follow them: the table grows no more in
// most requests.
constexpr size_t usual_global_count = 32;

struct Globals {
    Globals() {
        scope.table()->mark_global_scope();
        scope.table()->reserve(usual_global_count);
    }

    Scope scope;
};

RequestLocal<Globals> globals;

}  // namespace

// The table can have other holders: the global one contains itself as $GLOBALS.
Scope::~Scope() {
    if (!table_) return;
    table_->set_watcher(nullptr);
    table_->clear();
}

void Scope::forget(const Key& name) {
    for (Frame* frame = newest_frame_; frame != nullptr; frame = frame->next_in_scope) {
        const LocalNumber* local = frame->routine->local_numbers.find(name);
        if (local != nullptr) frame->locations()[*local] = Frame::unbound();
    }
}

void Scope::forget_all() {
    for (Frame* frame = newest_frame_; frame != nullptr; frame = frame->next_in_scope) {
        std::ranges::fill(frame->locations(), Frame::unbound());
    }
}

Scope& global_scope() {
    return globals->scope;
}

Scope& active_scope() {
    return executor.frame != nullptr ? executor.frame->own_scope() : global_scope();
}

Scope& active_scope_in_full() {
    Scope& scope = active_scope();
    if (&scope == &global_scope()) vorn_reach_deferred_globals();
    return scope;
}

}  // namespace kiv
