// The guard of every routine that descends into nested arrays and objects.
#pragma once

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/stack_guard.h"
#include "engine/value/value.h"

namespace kiv {

// Keeps a Value's table alive, checks the stack, and counts how many visits of the table are under way, which
// is how a table that contains itself is noticed.
class [[nodiscard]] TableVisit {
public:
    enum class OnCycle {
        fail,   // a fourth visit of one table is a fatal error
        report  // the caller asks is_repeated()
    };

    explicit TableVisit(const Value& value, OnCycle on_cycle = OnCycle::fail) : table_(value.hold_table()) {
        constexpr int most_visits = 3;
        vorn_check_stack();
        vorn_poll_interrupt();  // a few shared tables can make a tree of any size
        if (on_cycle == OnCycle::fail && table_->apply_count_ >= most_visits) {
            vorn_fatal_error("Nesting level too deep - recursive dependency?");
        }
        ++table_->apply_count_;
    }

    TableVisit(const TableVisit&) = delete;
    TableVisit& operator=(const TableVisit&) = delete;
    ~TableVisit() { --table_->apply_count_; }

    Array& table() const { return *table_; }
    bool is_repeated() const { return table_->apply_count_ > 1; }

private:
    ArrayRef table_;
};

}  // namespace kiv
