// How steps read their operands and store their results.
#pragma once

#include "engine/optimizer/step.h"

namespace kiv {

// What an Input is to a plain handler. It takes nothing until it is told to, so that a step can still fall
// back; a step that goes through with its work calls release().
template <From from = From::anywhere>
class Reader {
public:
    Reader(Frame& frame, const Source& source) : frame_(frame), source_(source) {}

    // False for a local that is unbound, and for a Variable that is not simply a Value. A call's result may
    // be the Value itself, which a step reads as a temporary.
    bool is_ready() const { return !is(From::location) ? can_peek() : &location() != Frame::unbound(); }

    // Enough for a step that goes on only with a certain type: an unbound local looks like null.
    bool can_peek() const { return !is(From::variable) || variable().is_value(); }

    const Value& operator*() const { return is(From::constant) ? *source_.constant : contents(); }
    const Value* operator->() const { return &**this; }

    bool is_boxed() const { return is(From::location) || is(From::variable); }
    bool is_shareable() const { return is_boxed() && (!contents().is_ref() || is_last_holder()); }

    // A Variable that is the last holder of its box, as a call's result often is, is released after this, so
    // its contents can go where a script sees no difference from a copy. Another Variable gives up its lock
    // once the copy is made, as a plain handler's Input does: overwriting the target may release the last
    // other holder of a reference, which then stops being one, and the lock would hide that.
    Value take_contents() {
        if (is(From::temporary) || is_handed()) return std::move(contents());
        if (is_last_holder()) return std::move(contents()).copy_for_last_holder();
        Value copy = (*this)->copy();
        if (is(From::variable)) release();
        return copy;
    }

    ValueRef take_stored() {
        if (!is_shareable() || is_handed()) return take_contents();
        if (is(From::location)) return location();
        contents().set_is_ref(false);
        return std::move(variable().locked());
    }

    // For an operand that is known to own nothing, or that has been taken.
    void release_scalar() {
        if (is(From::variable) && !is_handed()) release();
    }

    void release() {
        if (from == From::anywhere && source_.is_kept) return;
        if (is(From::temporary)) std::destroy_at(&contents());
        if (is(From::variable)) {
            if (is_handed()) return std::destroy_at(&contents());
            variable().release_value();
        }
    }

    // True when the release may let go of a holder of some other Value: that of a table among temporaries, or
    // of what a function returned by reference.
    bool may_release_others() const {
        if (is(From::temporary) || is_handed()) return contents().has_table();
        return is(From::variable) && variable().kind() == Variable::Kind::result;
    }

    // Another hold on a local or member read in place, as a plain handler's Input keeps; empty otherwise.
    ValueRef hold() const { return is(From::location) ? location() : ValueRef(); }

    // A call's result that is the Value itself: see Slot::put_handed. Nothing else holds it.
    bool is_handed() const { return is(From::variable) && frame_.at<Slot>(source_.offset).is_handed(); }
    bool is_last_holder() const { return is(From::variable) && !is_handed() && contents().refcount() == 1; }

private:
    bool is(From kind) const { return (from == From::anywhere ? source_.from : from) == kind; }

    ValueRef& location() const { return *frame_.at<ValueRef*>(source_.offset); }
    Variable& variable() const { return frame_.at<Variable>(source_.offset); }

    Value& contents() const {
        if (is(From::location)) return *location();
        if (is(From::variable) && !is_handed()) return *variable().locked();
        return frame_.at<Value>(source_.offset);
    }

    Frame& frame_;
    const Source& source_;
};

enum class Owns { anything, scalar };

// Releases the first operand, then the second. A plain handler reads the second first and holds it while it
// lets go of the first, so that a reference to the second which the first held leaves it a reference.
template <Owns owns = Owns::anything, From first, From second>
[[gnu::always_inline]] inline void release_in_order(Reader<first>& a, Reader<second>& b) {
    const auto release = [](auto& operand) {
        if (owns == Owns::scalar) return operand.release_scalar();
        operand.release();
    };
    if constexpr (second == From::location || second == From::anywhere) {
        if (a.may_release_others()) [[unlikely]] {
            ValueRef held = b.hold();
            release(a);
            held.unlock();
            return release(b);
        }
    }
    release(a);
    release(b);
}

// Picks an instance of a handler template: `specialize(source, []<From from> { return handler<from>; })`.
template <class Pick>
StepHandler* specialize(const Source& source, Pick pick) {
    switch (source.from) {
        case From::location: return pick.template operator()<From::location>();
        case From::temporary: return pick.template operator()<From::temporary>();
        case From::variable: return pick.template operator()<From::variable>();
        default: return pick.template operator()<From::constant>();
    }
}

template <class Pick>
StepHandler* specialize(const Source& a, const Source& b, Pick pick) {
    return specialize(a, [&]<From first> {
        return specialize(b, [&]<From second> { return pick.template operator()<first, second>(); });
    });
}

inline void put_temporary(Frame& frame, const Step* step, Value value) {
    std::construct_at(&frame.at<Value>(step->into), std::move(value));
}

// The holder that the step writes; executor.uninitialized if that is an unbound local.
inline ValueRef& target_of(Frame& frame, const Step* step) {
    return *frame.at<ValueRef*>(step->into);
}

// A local that does not exist yet, in a frame without a table: its first write appends it to the storage.
inline bool is_new_local(Frame& frame, std::uint32_t offset) {
    return frame.at<ValueRef*>(offset) == Frame::unbound() && frame.scope == nullptr;
}

// Boxes the contents in place: a number goes straight into its box.
template <class Contents>
[[gnu::always_inline]] inline void create_local_at(Frame& frame, std::uint32_t offset, Contents&& contents) {
    frame.at<ValueRef*>(offset) = std::construct_at(frame.storage_end++, std::forward<Contents>(contents));
}

// Stores in the step's target as an assignment does, creating it if it is a missing local.
template <class Operand>
[[gnu::always_inline]] inline void assign_at(Frame& frame, std::uint32_t offset, Operand& value) {
    if (is_new_local(frame, offset)) return create_local_at(frame, offset, value.take_stored());
    ValueRef* location = frame.at<ValueRef*>(offset);
    if (location != Frame::unbound()) return assign(*location, value);
    assign(frame.local_for_writing(frame.local_at(offset)), value);
}

// Assigns a boxed Value as assign does when neither it nor the bound target is a reference, and they are two:
// the target takes the box. False, having done nothing, in every other case, and where letting go of the
// target's Value would destroy contents, which is left to assign so that this makes no call.
[[gnu::always_inline]] inline bool share_box(ValueRef& target, const ValueRef& source) {
    if (&target == Frame::unbound() || &source == Frame::unbound() || target.get() == source.get() ||
        target->is_ref() || source->is_ref() || (target->owns_contents() && target->refcount() == 1))
        return false;
    ValueRef old = std::exchange(target, source);
    old.let_go_of_plain();
    return true;
}

// A Value that a step has made, as an operand of assign.
struct Fresh {
    const Value& operator*() const { return value; }
    static bool is_shareable() { return false; }
    Value take_contents() { return std::move(value); }
    ValueRef take_stored() { return std::move(value); }

    Value value;
};

}  // namespace kiv
