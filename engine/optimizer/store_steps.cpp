// Steps that assign, build arrays, bind and remove.
#include "engine/executor/constant_names.h"
#include "engine/executor/scope.h"
#include "engine/optimizer/handlers.h"
#include "engine/optimizer/member_lookup.h"

namespace kiv {
namespace {

// The commonest assignment of all, which releases nothing and allocates nothing.
template <From from>
[[gnu::always_inline]] inline bool overwrite_scalar(Value& target, Reader<from>& value) {
    if (value.is_boxed() || value->owns_contents() || target.owns_contents() || target.is_shared_copy())
        return false;
    target.replace_scalar(*value);
    return true;
}

// A Variable that holds the target's own box, as what a function returned by reference to that variable does:
// the plain handler lets go of the Variable only once the assignment's result holds the box as well, so the
// variable stays a reference.
template <From from>
bool holds_target_box(Frame& frame, const Step* step, const Reader<from>& value) {
    const ValueRef* target = frame.at<ValueRef*>(step->into);
    return from == From::variable && target != Frame::unbound() && target->get() == &*value;
}

template <From from>
[[gnu::noinline]] Step* assign_any(Frame& frame, Step* step) {
    {
        Reader<from> value(frame, step->b);
        if (!value.is_ready() || holds_target_box(frame, step, value)) [[unlikely]]
            return fall_back(frame, step);
        assign_at(frame, step->into, value);
        value.release_scalar();
    }
    return proceed(frame, step + 1);
}

template <From from>
Step* assign_to_location(Frame& frame, Step* step) {
    Reader<from> value(frame, step->b);
    ValueRef& target = target_of(frame, step);
    if (overwrite_scalar(*target, value)) return proceed(frame, step + 1);
    if constexpr (from == From::location) {
        if (share_box(target, *frame.at<ValueRef*>(step->b.offset))) return proceed(frame, step + 1);
    }
    return assign_any<from>(frame, step);
}

// The plain fetch of the value would have locked it, so that a container that is the value itself would have
// been separated. That goes for every container on the way to this one.
bool is_on_the_way(Frame& frame, const Step* store, const Value& value) {
    if (&value == target_of(frame, store).get()) return true;
    for (const Step* reach = store - store->number; reach != store; ++reach) {
        if (&value == &*Reader<From::location>(frame, reach->a)) return true;
    }
    return false;
}

template <From from>
[[gnu::always_inline]] inline bool can_store(Frame& frame, const Step* step, const Reader<from>& value) {
    return value.is_ready() && !target_of(frame, step)->is_shared_copy() &&
           !(value.is_boxed() && value->has_table() && is_on_the_way(frame, step, *value));
}

template <From from>
Step* append_element(Frame& frame, Step* step) {
    Reader<from> value(frame, step->b);
    Value& container = *target_of(frame, step);
    if (!container.is_array() || !can_store(frame, step, value)) [[unlikely]]
        return fall_back(frame, step);
    container.table().append(value.take_stored());
    value.release_scalar();
    return step + 1;
}

bool store_byte(Value& string, const Value& offset, const Value& value) {
    if (!string.is_string() || !offset.is_long() || !value.is_string() || value.as_view().empty())
        return false;
    const auto position = static_cast<std::uint32_t>(offset.as_long());
    if (position >= string.as_view().size()) return false;
    const char byte = value.as_view().front();
    string.edit_string([&](String& text) { text.writable()[position] = byte; });
    return true;
}

template <FetchKind kind, From from>
[[gnu::noinline]] Step* store_any_member(Frame& frame, Step* step) {
    Reader key(frame, step->a);
    Reader<from> value(frame, step->b);
    Value& container = *target_of(frame, step);
    if (!key.can_peek() || !can_store(frame, step, value)) return fall_back(frame, step);

    // The plain handler reads the value, then fetches the member, which lets go of the key, and then assigns:
    // what a function returned by reference lets go of its box while the value still holds it.
    if (is_ordinary_access(kind, container, *key)) {
        ValueRef* found = find_thoroughly(container.table(), *key, step->a);
        ValueRef& member =
            found != nullptr ? *found : add_member(container.table(), *key, executor.uninitialized);
        ValueRef held_value = value.hold();
        key.release();
        assign(member, value);
        held_value.unlock();
    } else if (kind == FetchKind::property || !store_byte(container, *key, *value)) {
        return fall_back(frame, step);
    } else {
        key.release();
    }
    value.release();
    return step + 1;
}

// For a key that needs no release.
template <FetchKind kind, From key_from, From from>
[[gnu::noinline]] Step* store_found_member(Frame& frame, Step* step) {
    const Reader<key_from> key(frame, step->a);
    Reader<from> value(frame, step->b);
    const Value& container = *target_of(frame, step);
    const bool is_simple = is_ordinary_container<kind>(container) && !container.is_shared_copy() &&
                           value.is_ready() && !value->has_table() &&
                           (key_from != From::temporary || key->is_long());
    ValueRef* found = is_simple ? find_quickly<kind, key_from>(container.table(), *key) : nullptr;
    if (found == nullptr) return store_any_member<kind, from>(frame, step);
    if (!overwrite_scalar(**found, value)) {
        assign(*found, value);
        value.release_scalar();
    }
    return proceed(frame, step + 1);
}

// The commonest store of all, a number over a number under an index or a literal text, makes no call and so
// saves no registers for one. A local that is no table, as a constructor's parameter stored in a property
// is, lends its box as the general assignment would.
template <FetchKind kind, From key_from, From from>
Step* store_member(Frame& frame, Step* step) {
    const Reader<key_from> key(frame, step->a);
    Reader<from> value(frame, step->b);
    const Value& container = *target_of(frame, step);
    const bool is_quick =
        (kind == FetchKind::element && key->is_long()) || (key_from == From::constant && key->is_string());
    if (is_quick && is_ordinary_container<kind>(container) && !container.is_shared_copy()) {
        ValueRef* found = find_quickly<kind, key_from>(container.table(), *key);
        if (found != nullptr && overwrite_scalar(**found, value)) return proceed(frame, step + 1);
        if constexpr (from == From::location) {
            const ValueRef& source = *frame.at<ValueRef*>(step->b.offset);
            if (found != nullptr && !source->has_table() && share_box(*found, source))
                return proceed(frame, step + 1);
        }
    }
    return store_found_member<kind, key_from, from>(frame, step);
}

template <FetchKind kind>
StepHandler* store_member_for(const Step& step) {
    return specialize(step.a, step.b, []<From key, From value> {
        if constexpr (key == From::variable || (kind == FetchKind::property && key != From::constant)) {
            return store_any_member<kind, value>;
        } else {
            return store_member<kind, key, value>;
        }
    });
}

template <From from>
Step* copy_to_temporary(Frame& frame, Step* step) {
    {
        Reader<from> value(frame, step->a);
        if (!value.is_ready()) [[unlikely]]
            return fall_back(frame, step);
        put_temporary(frame, step, value.take_contents());
        value.release_scalar();
    }
    return proceed(frame, step + 1);
}

template <From from>
Step* add_element(Frame& frame, Step* step) {
    Reader<from> value(frame, step->b);
    if (!value.is_ready()) [[unlikely]]
        return fall_back(frame, step);
    Reader key(frame, step->a);
    const bool has_key = step->instruction->op2.is_used();
    if (has_key && !(key.can_peek() && (key->is_long() || key->is_string()))) return fall_back(frame, step);

    if (step->instruction->opcode == OP_ARRAY_INIT) begin_array(frame, step);
    Array& array = frame.at<Value>(step->into).table();
    // The element that the new one replaces may have been the other holder of a reference that is the key,
    // which the plain handler holds meanwhile.
    ValueRef held_key = key.hold();
    if (!has_key) {
        array.append(value.take_stored());
    } else if (key->is_long()) {
        array.set(key->as_long(), value.take_stored());
    } else {
        array.set(key->as_string(), value.take_stored());
    }
    held_key.unlock();
    value.release_scalar();
    if (has_key) key.release();
    return step + 1;
}

}  // namespace

StepHandler* assign_handler(const Source& b) {
    return specialize(b, []<From from> { return assign_to_location<from>; });
}

StepHandler* store_member_handler(const Step& step) {
    if (!step.instruction->op2.is_used())
        return specialize(step.b, []<From from> { return append_element<from>; });
    return fetch_kind(step.instruction->opcode) == FetchKind::element
               ? store_member_for<FetchKind::element>(step)
               : store_member_for<FetchKind::property>(step);
}

StepHandler* copy_handler(const Source& a) {
    return specialize(a, []<From from> { return copy_to_temporary<from>; });
}

Step* begin_array(Frame& frame, Step* step) {
    put_temporary(frame, step, Array());
    return step + 1;
}

StepHandler* add_element_handler(const Source& b) {
    return specialize(b, []<From from> { return add_element<from>; });
}

Step* release_operand(Frame& frame, Step* step) {
    Reader(frame, step->a).release();
    return step + 1;
}

Step* release_loop(Frame& frame, Step* step) {
    Variable& subject = frame.at<Variable>(step->a.offset);
    if (!subject.is_value()) return fall_back(frame, step);
    subject.locked() = {};
    return step + 1;
}

Step* bind_outer_variable(Frame& frame, Step* step) {
    const bool is_static = step->instruction->op2.as<FetchScope>() == FETCH_STATIC;
    const Array& table = is_static ? frame.static_variables() : *global_scope().table();
    ValueRef* outer = table.find_by_buffer(step->a.constant->string_buffer());
    if (outer == nullptr) outer = find_thoroughly(table, *step->a.constant, step->a);

    ValueRef*& local = frame.at<ValueRef*>(step->into);
    if (outer == nullptr || is_unresolved(**outer) || local != Frame::unbound() || frame.scope != nullptr) {
        return fall_back(frame, step);
    }
    local = std::construct_at(frame.storage_end++, vorn_make_reference(*outer));
    return step + 1;
}

Step* unset_member(Frame& frame, Step* step) {
    const Reader<From::location> container(frame, step->a);
    Reader key(frame, step->b);
    if (!key.can_peek() || container->is_shared_copy() ||
        !is_ordinary_access(FetchKind::element, *container, *key)) {
        return fall_back(frame, step);
    }
    // The element may be all that keeps its table alive. The plain handler locks the container and holds the
    // key while it removes the element, so an element that was a reference to either leaves it a reference.
    ValueRef held_container = container.hold();
    ValueRef held_key = key.hold();
    Array& table = held_container->table();
    if (key->is_string()) {
        table.remove(key->as_string());
    } else {
        table.remove(key->to_long());
    }
    held_key.unlock();
    key.release();
    held_container.unlock();
    return step + 1;
}

}  // namespace kiv
