// A table of variables, and the frames that remember where in it their locals are.
#pragma once

#include "engine/executor/frame.h"

namespace kiv {

// Scripts and library functions can treat the table as any other array. Whatever takes an entry from its
// name, the table itself tells the Scope, which unbinds that local in every attached frame.
class Scope final : TableWatcher, public RequestAllocated {
public:
    Scope() { table_->set_watcher(this); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

    const ArrayRef& table() const { return table_; }

    // For a frame that a bailout passes, which keeps its variables as they are. The Scope is then empty.
    ArrayRef give_up_table() {
        table_->set_watcher(nullptr);
        return std::move(table_);
    }

    // Frames come and go in the order of a stack.
    void attach(Frame& frame) {
        frame.scope = this;
        frame.next_in_scope = std::exchange(newest_frame_, &frame);
    }

    void detach(const Frame& frame) { newest_frame_ = frame.next_in_scope; }

private:
    void forget(const Key& name) override;
    void forget_all() override;

    ArrayRef table_{Array()};
    Frame* newest_frame_ = nullptr;
};

Scope& global_scope();

// That of the running frame, or the global one when no code runs.
Scope& active_scope();

// The same, for a use that reaches its variables other than by a literal name: the global one has its
// deferred globals filled in.
Scope& active_scope_in_full();

}  // namespace kiv
