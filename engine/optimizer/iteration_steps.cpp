// Steps for the two ways to walk an array. Neither builds the pair that the instructions pass around.
#include "engine/optimizer/handlers.h"
#include "engine/optimizer/reader.h"

namespace kiv {
namespace {

// An element as an operand of assign. It has a holder of its own, because the target may be its array.
struct HeldElement {
    const Value& operator*() const { return *element; }
    bool is_shareable() const { return !element->is_ref(); }
    Value take_contents() const { return element->copy(); }
    ValueRef take_stored() { return is_shareable() ? std::move(element) : ValueRef(take_contents()); }

    ValueRef element;
};

Value key_at_cursor(const Array& table) {
    const KeyView key = table.cursor_key();
    return key.is_index() ? Value(key.index()) : Value(Array::entry_of(*table.cursor_value()).key().text());
}

bool holds_table(Frame& frame, std::uint32_t offset) {
    const ValueRef* location = frame.find_local(frame.local_at(offset));
    return location != nullptr && (*location)->has_table();
}

// The plain handlers lock the key's variable while they assign the element, and give the lock up as they
// come to assign the key. So where the element's assignment lets go of a table which held the other holder of
// the key's reference, the lock keeps it a reference.
[[gnu::noinline]] void assign_pair_locking_key(Frame& frame, Step* step, HeldElement& element, Fresh& key,
                                               ValueRef lock) {
    assign_at(frame, step->into, element);
    lock.unlock();
    assign_at(frame, step->number, key);
}

// The key's variable is created first, and assigned last.
[[gnu::noinline]] Step* next_pair_of_foreach(Frame& frame, Step* step, Array& table) {
    HeldElement element{*table.cursor_value()};
    Fresh key{key_at_cursor(table)};
    table.forward();
    ValueRef* key_target = frame.at<ValueRef*>(step->number);
    if (key_target == Frame::unbound()) key_target = &frame.local_for_writing(frame.local_at(step->number));
    if ((*key_target)->is_ref() && holds_table(frame, step->into)) [[unlikely]] {
        assign_pair_locking_key(frame, step, element, key, *key_target);
    } else {
        assign_at(frame, step->into, element);
        assign_at(frame, step->number, key);
    }
    return step->if_true;
}

[[gnu::noinline]] Step* assign_element(Frame& frame, Step* step, const ValueRef& element) {
    HeldElement held{element};
    assign_at(frame, step->into, held);
    return step->if_true;
}

}  // namespace

Step* start_foreach(Frame& frame, Step* step) {
    ValueRef& subject = *frame.at<ValueRef*>(step->a.offset);
    if (!subject->has_table()) return fall_back(frame, step);
    vorn_separate_value(subject).table().rewind();
    frame.at<Slot>(step->into).put(Variable::result(subject));
    return step + 1;
}

Step* next_of_foreach(Frame& frame, Step* step) {
    const Value& subject = *frame.at<Variable>(step->a.offset).locked();
    if (!subject.has_table()) [[unlikely]]
        return fall_back(frame, step);
    Array& table = subject.table();
    if (table.cursor_value() == nullptr) return proceed_at(frame, step->if_false);
    if (step->number != 0) return next_pair_of_foreach(frame, step, table);

    const ValueRef& element = *table.cursor_value();
    table.forward();
    if (!share_box(*frame.at<ValueRef*>(step->into), element)) return assign_element(frame, step, element);
    return proceed_at(frame, step->if_true);
}

// Passing an array by reference separates it, and the release of the argument leaves one holder no reference.
Step* next_of_each(Frame& frame, Step* step) {
    ValueRef& subject = *frame.at<ValueRef*>(step->a.offset);
    const bool is_simple =
        subject->is_array() && !subject->is_shared_copy() && subject->table().cursor_value() != nullptr;
    if (!is_simple) return fall_back(frame, step);
    if (subject->refcount() == 1) subject->set_is_ref(false);

    Array& table = subject->table();
    HeldElement element{table.cursor_value()->by_value()};
    Fresh key{key_at_cursor(table)};
    table.forward();
    if (step->into != 0) assign_at(frame, step->into, element);
    if (step->number != 0) assign_at(frame, step->number, key);
    return step->if_true;
}

}  // namespace kiv
