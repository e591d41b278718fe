// Joining arrays end to end.
#include <set>

#include "engine/core/stack_guard.h"
#include "engine/module/call.h"
#include "ext/standard/arrays/building.h"
#include "ext/standard/arrays/functions.h"

namespace kiv {
namespace {

// Where both sides have a text key, the two values become arrays and are merged in turn. That changes
// elements which are references, on either side.
class RecursiveMerge {
public:
    void merge(Array& target, const Array& source) {
        vorn_check_stack();
        vorn_poll_interrupt();

        // A merge that comes round to itself would never end, and could use up the memory before the stack.
        const auto [mark, is_new] = under_way_.emplace(&target, &source);
        if (!is_new) report_stack_overflow();

        // Through a reference, the two can be one table.
        for (const Array::Position& element : source.pinned_entries()) {
            ValueRef* existing = element->key().is_index() ? nullptr : target.find(element->key());
            if (existing == nullptr) {
                add_renumbered(target, *element);
            } else {
                const ArrayRef inner_target = made_array(*existing);
                merge(*inner_target, *made_array(element->value));
            }
        }
        under_way_.erase(mark);
    }

private:
    static ArrayRef made_array(ValueRef& slot) {
        vorn_value_to_array(vorn_separate_value(slot));
        return slot->hold_table();
    }

    std::set<std::pair<const Array*, const Array*>> under_way_;
};

}  // namespace

void fn_array_merge(Call& call) {
    if (!call.expect_at_least(2)) return;
    Array merged;
    for (size_t position = 0; position < call.count(); ++position) {
        const ArrayRef source = call.array(position);
        merged.reserve(merged.size() + source->size());
        for (const Array::Entry& element : *source) add_renumbered(merged, element);
    }
    call.returns(std::move(merged));
}

void fn_array_merge_recursive(Call& call) {
    if (!call.expect_at_least(2)) return;
    Array merged;
    for (size_t position = 0; position < call.count(); ++position) {
        call.writable(position);
        RecursiveMerge().merge(merged, *call.array(position));
    }
    call.returns(std::move(merged));
}

}  // namespace kiv
