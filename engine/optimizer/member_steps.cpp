// Steps that find elements, properties, auto-globals and constants.
#include "engine/core/unit_state.h"
#include "engine/executor/scope.h"
#include "engine/module/constants.h"
#include "engine/optimizer/handlers.h"
#include "engine/optimizer/member_lookup.h"
#include "engine/value/number_text.h"

namespace kiv {
namespace {

// Steps borrow locations, but a byte of a string and a constant have none. They are given boxes that are
// marked as references, which makes everyone who stores one take a copy, as of a temporary.
ValueRef stand_in_for(Value value) {
    ValueRef box = std::move(value);
    box->set_is_ref(true);
    return box;
}

struct ByteBoxes {
    ValueRef& of(char byte) {
        ValueRef& box = boxes[static_cast<unsigned char>(byte)];
        if (!box) box = stand_in_for(String::of_byte(byte));
        return box;
    }

    bool holds(const Value& string) const {
        return string.is_ref() && boxes[static_cast<unsigned char>(string.as_view()[0])].get() == &string;
    }

    std::array<ValueRef, 256> boxes;
};

RequestLocal<ByteBoxes> byte_boxes;

bool has_offset(const Value& string, const Value& key) {
    return string.is_string() && key.is_long() &&
           static_cast<std::uint32_t>(key.as_long()) < string.as_view().size();
}

Step* found_at(Frame& frame, Step* step, ValueRef& location) {
    frame.at<ValueRef*>(step->into) = &location;
    return step + 1;
}

// A fetch for isset, which finds nothing where another would give a notice.
bool is_quiet(const Step& step) {
    const Opcode opcode = step.instruction->opcode;
    return opcode == OP_FETCH_ELEMENT_ISSET || opcode == OP_FETCH_PROPERTY_ISSET;
}

// Null when the plain handlers must decide.
ValueRef* find_for_reading(const Step& step, const Value& container, const Value& key) {
    const Opcode opcode = step.instruction->opcode;
    const FetchKind kind = opcode == OP_FETCH_ELEMENT_OF_TEMP ? FetchKind::element : fetch_kind(opcode);
    if (!is_ordinary_access(kind, container, key))
        return is_quiet(step) && container.is_null() ? Frame::unbound() : nullptr;
    ValueRef* found = find_thoroughly(container.table(), key, step.b);
    return found == nullptr && is_quiet(step) ? Frame::unbound() : found;
}

[[gnu::noinline]] Step* read_any_member(Frame& frame, Step* step) {
    const Reader container(frame, step->a);
    const Reader key(frame, step->b);
    const bool is_container_known =
        container.is_ready() || frame.scope == nullptr || frame.is_register(step->a.offset);
    if (!container.can_peek() || !is_container_known || !key.is_ready()) return fall_back(frame, step);
    ValueRef* found = find_for_reading(*step, *container, *key);
    return found != nullptr ? found_at(frame, step, *found) : fall_back(frame, step);
}

// An element of a string offset is null, not that byte again.
template <From from>
[[gnu::noinline]] Step* read_byte(Frame& frame, Step* step) {
    const Reader<From::location> string(frame, step->a);
    const Reader<from> key(frame, step->b);
    if (!has_offset(*string, *key) || byte_boxes->holds(*string)) return fall_back(frame, step);
    return proceed(frame, found_at(frame, step, byte_boxes->of(string->as_view()[key->as_long()])));
}

// A text that is not a literal is compared byte by byte, in a call that the other keys need not prepare for.
// The container is an ordinary one and the key a string, so a key that is not there is all that
// find_for_reading would learn again: isset finds nothing, and any other fetch leaves its notice to the plain
// handlers.
[[gnu::noinline]] Step* read_named_member(Frame& frame, Step* step) {
    const Reader<From::location> container(frame, step->a);
    ValueRef* found = find_text(container->table(), *Reader(frame, step->b));
    if (found == nullptr) [[unlikely]] {
        if (!is_quiet(*step)) return fall_back(frame, step);
        found = Frame::unbound();
    }
    return proceed(frame, found_at(frame, step, *found));
}

template <FetchKind kind, From from>
Step* read_member(Frame& frame, Step* step) {
    const Reader<From::location> container(frame, step->a);
    const Reader<from> key(frame, step->b);
    if (is_ordinary_container<kind>(*container)) [[likely]] {
        const bool is_index = kind == FetchKind::element && key->is_long();
        if (!is_index && from != From::constant && key->is_string()) return read_named_member(frame, step);
        ValueRef* found = find_quickly<kind, from>(container->table(), *key);
        if (found != nullptr) [[likely]]
            return proceed(frame, found_at(frame, step, *found));
    } else if (kind == FetchKind::element && container->is_string()) {
        return read_byte<from>(frame, step);
    }
    return read_any_member(frame, step);
}

// `$rows[$i][$j]`: the step that reads the row, followed by the one that reads its element, whose container
// is the row. The row's location is not written where the second step would look for it, as nothing else
// reads it.
template <From outer_key, From inner_key>
Step* read_nested_element(Frame& frame, Step* step) {
    Step* inner = step + 1;
    const Reader<From::location> container(frame, step->a);
    const Reader<outer_key> key(frame, step->b);
    const Reader<inner_key> element_key(frame, inner->b);
    if (container->is_array() && key->is_long() && element_key->is_long()) [[likely]] {
        const ValueRef* row = container->table().find(key->as_long());
        if (row != nullptr && (*row)->is_array()) [[likely]] {
            ValueRef* found = (*row)->table().find(element_key->as_long());
            if (found != nullptr) [[likely]]
                return proceed(frame, found_at(frame, inner, *found));
        }
    }
    return read_member<FetchKind::element, outer_key>(frame, step);
}

[[gnu::noinline]] Step* reach_any_member(Frame& frame, Step* step) {
    const Reader<From::location> container(frame, step->a);
    const Reader key(frame, step->b);
    const bool is_reachable = key.can_peek() && !container->is_shared_copy() &&
                              is_ordinary_access(fetch_kind(step->instruction->opcode), *container, *key);
    ValueRef* found = is_reachable ? find_thoroughly(container->table(), *key, step->b) : nullptr;
    return found != nullptr ? found_at(frame, step, *found) : fall_back(frame, step);
}

template <FetchKind kind, From from>
Step* reach_member(Frame& frame, Step* step) {
    const Reader<From::location> container(frame, step->a);
    const Reader<from> key(frame, step->b);
    if (key.can_peek() && is_ordinary_container<kind>(*container) && !container->is_shared_copy())
        [[likely]] {
        ValueRef* found = find_quickly<kind, from>(container->table(), *key);
        if (found != nullptr) [[likely]]
            return proceed(frame, found_at(frame, step, *found));
    }
    return reach_any_member(frame, step);
}

[[gnu::noinline]] Step* look_up_constant(Frame& frame, Step* step) {
    std::optional<Value> value = vorn_get_constant(step->a.constant->as_string());
    if (!value || value->is_resource()) return fall_back(frame, step);
    step->constant = &frame.routine->fast_code->constants.emplace_front(stand_in_for(std::move(*value)));
    return step;
}

}  // namespace

namespace {

// A text that may be an index, is long, or has not been hashed yet.
[[gnu::noinline]] ValueRef* find_any_text(const Array& table, const Value& key) {
    const KeyView view = key.as_key();
    return view.is_index() ? table.find(view) : table.find_text(view);
}

}  // namespace

// Most keys are short texts, hashed already, which are then found with no call, and so with no registers
// saved for one.
[[gnu::noinline]] ValueRef* find_text(const Array& table, const Value& key) {
    constexpr size_t longest_short_text = 16;
    const StringBuffer& text = key.string_buffer();
    if (text.hash == 0 || text.length > longest_short_text ||
        (text.length != 0 && ascii::is_digit(text.view().front())))
        return find_any_text(table, key);
    return table.find_text(key.as_key());
}

ValueRef* find_thoroughly(const Array& table, const Value& key, const Source& source) {
    if (!key.is_string()) return table.find(key.to_long());
    const String text = key.as_string();
    const KeyView view(text);
    ValueRef* found = table.find(view);
    if (found != nullptr && source.from == From::constant && !view.is_index()) {
        const_cast<Value&>(key) = Array::entry_of(*found).key().text();
    }
    return found;
}

ValueRef& add_member(Array& table, const Value& key, ValueRef element) {
    if (key.is_string()) return table.add_absent(key.as_string(), std::move(element));
    return table.add_absent(key.to_long(), std::move(element));
}

StepHandler* read_member_handler(const Step& step) {
    if (step.a.from != From::location || step.b.from == From::variable) return read_any_member;
    return specialize(step.b, [&]<From from> {
        return fetch_kind(step.instruction->opcode) == FetchKind::element
                   ? read_member<FetchKind::element, from>
                   : read_member<FetchKind::property, from>;
    });
}

StepHandler* nested_read_handler(const Step& outer, const Step& inner) {
    const auto is_element_read = [](const Step& step) {
        return fetch_kind(step.instruction->opcode) == FetchKind::element &&
               step.run == read_member_handler(step) && step.run != read_any_member;
    };
    const bool reads_the_row = inner.a.from == From::location && inner.a.offset == outer.into;
    if (!is_element_read(outer) || !is_element_read(inner) || !reads_the_row) return nullptr;
    return specialize(outer.b, inner.b, []<From outer_key, From inner_key> {
        if constexpr (outer_key == From::variable || inner_key == From::variable) {
            return nullptr;
        } else {
            return read_nested_element<outer_key, inner_key>;
        }
    });
}

StepHandler* reach_member_handler(const Step& step) {
    return specialize(step.b, [&]<From from> {
        return fetch_kind(step.instruction->opcode) == FetchKind::element
                   ? reach_member<FetchKind::element, from>
                   : reach_member<FetchKind::property, from>;
    });
}

Step* find_global(Frame& frame, Step* step) {
    ValueRef* found = find_thoroughly(*global_scope().table(), *step->a.constant, step->a);
    return found != nullptr ? found_at(frame, step, *found) : fall_back(frame, step);
}

Step* find_constant(Frame& frame, Step* step) {
    if (step->constant == nullptr) [[unlikely]]
        return look_up_constant(frame, step);
    return proceed(frame, found_at(frame, step, *step->constant));
}

Step* lock(Frame& frame, Step* step) {
    ValueRef* location = frame.at<ValueRef*>(step->a.offset);
    if (location == Frame::unbound()) [[unlikely]]
        return fall_back(frame, step);
    frame.at<Slot>(step->into).put(Variable::snapshot(*location));
    return proceed(frame, step + 1);
}

Step* lock_member(Frame& frame, Step* step) {
    Reader container(frame, step->a);
    Reader key(frame, step->b);
    if (!container.is_ready() || !key.is_ready()) return fall_back(frame, step);
    ValueRef* found = find_for_reading(*step, *container, *key);
    if (found == nullptr) return fall_back(frame, step);
    frame.at<Slot>(step->into).put(Variable::snapshot(*found));
    key.release();
    container.release();
    return step + 1;
}

}  // namespace kiv
