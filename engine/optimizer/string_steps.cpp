// Steps that join strings and write them. They name their instruction, because a string can outgrow its
// limit.
#include <cstring>

#include "engine/core/host.h"
#include "engine/optimizer/handlers.h"
#include "engine/optimizer/reader.h"
#include "engine/value/conversions.h"

namespace kiv {
namespace {

// Room for the decimal form of an integer, written two digits at a time, which is several times quicker than
// to_chars.
class Decimal {
public:
    std::string_view print(Long number) {
        std::uint32_t magnitude = static_cast<std::uint32_t>(number);
        if (number < 0) magnitude = 0 - magnitude;
        char* start = digits_.end();
        for (; magnitude >= 100; magnitude /= 100) {
            start -= 2;
            std::memcpy(start, &digit_pairs[magnitude % 100 * 2], 2);
        }
        if (magnitude >= 10) {
            start -= 2;
            std::memcpy(start, &digit_pairs[magnitude * 2], 2);
        } else {
            *--start = static_cast<char>('0' + magnitude);
        }
        if (number < 0) *--start = '-';
        return {start, digits_.end()};
    }

private:
    static constexpr std::array<char, 200> digit_pairs = [] {
        std::array<char, 200> pairs{};
        for (size_t pair = 0; pair < 100; ++pair) {
            pairs[2 * pair] = static_cast<char>('0' + pair / 10);
            pairs[2 * pair + 1] = static_cast<char>('0' + pair % 10);
        }
        return pairs;
    }();

    std::array<char, 12> digits_;
};

// The printable form of a Value, without a String for it when it is a string or an integer.
class Printable {
public:
    explicit Printable(const Value& value) {
        if (value.is_string()) [[likely]] {
            view_ = value.as_view();
        } else if (value.is_long()) {
            view_ = decimal_.print(value.as_long());
        } else {
            view_ = text_.emplace(vorn_make_printable_value(value));
        }
    }

    Printable(const Printable&) = delete;
    Printable& operator=(const Printable&) = delete;

    std::string_view view() const { return view_; }

private:
    std::string_view view_;
    Decimal decimal_;
    std::optional<String> text_;
};

[[gnu::always_inline]] inline void append_to(Value& string, const Value& piece) {
    const Printable tail(piece);
    String::check_length(checked_sum(string.as_view().size(), tail.view().size()));
    string.edit_string([&](String& text) { text.append(tail.view()); });
}

// `spare` is room for the pieces that are still to come.
Value joined(const Value& a, const Value& b, size_t spare) {
    const Printable head(a);
    const Printable tail(b);
    if (spare == 0) return String::concat({head.view(), tail.view()});
    String text;
    text.reserve(checked_sum(head.view().size(), tail.view().size()) + spare);
    text.append(head.view()).append(tail.view());
    return text;
}

// The result of `a . b` once the operands are ready, which are released.
template <From first, From second>
[[gnu::always_inline]] inline Value take_concatenation(Reader<first>& a, Reader<second>& b, size_t spare) {
    if (first == From::temporary && a->is_string()) {
        Value result = a.take_contents();
        append_to(result, *b);
        b.release();
        return result;
    }
    Value result = joined(*a, *b, spare);
    release_in_order(a, b);
    return result;
}

template <From first, From second>
Step* concat_into_temporary(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (!a.is_ready() || !b.is_ready()) [[unlikely]]
        return fall_back(frame, step);
    frame.current = step->instruction;
    put_temporary(frame, step, take_concatenation(a, b, step->number));
    return step + 1;
}

// Writes `a . b` over the string in `target`, whose box an assignment would write in place, if its buffer is
// its own and fits. The operands are other Values, so no byte of theirs lies in that buffer, and releasing
// them cannot reach the target; being strings or integers, they convert without a notice.
bool rejoin_in_place(Value& target, const Value& a, const Value& b) {
    const auto is_plain = [&](const Value& operand) {
        return &operand != &target && (operand.is_string() || operand.is_long());
    };
    if (!target.is_string() || !(target.is_ref() || target.refcount() == 1) || !is_plain(a) || !is_plain(b))
        return false;
    const auto text_of = [](const Value& operand, Decimal& room) {
        return operand.is_string() ? operand.as_view() : room.print(operand.as_long());
    };
    Decimal room_for_head;
    Decimal room_for_tail;
    const std::string_view head = text_of(a, room_for_head);
    const std::string_view tail = text_of(b, room_for_tail);
    bool is_done = false;
    target.edit_string([&](String& text) { is_done = text.rejoin_in_place(head, tail); });
    return is_done;
}

// `$s = $s . x` appends in place if the result would replace the very string that it starts with, and
// `$s = a . b` reuses the buffer of the string that it replaces.
template <From first, From second>
Step* concat_into_location(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (!a.is_ready() || !b.is_ready()) [[unlikely]]
        return fall_back(frame, step);
    frame.current = step->instruction;

    Value& target = *target_of(frame, step);
    constexpr std::uint32_t own_holders = first == From::variable ? 2 : 1;
    if (&target == &*a && target.is_string() && (target.is_ref() || target.refcount() == own_holders)) {
        append_to(target, *b);
        a.release();
        b.release();
    } else if (rejoin_in_place(target, *a, *b)) {
        release_in_order(a, b);
    } else {
        Fresh result{take_concatenation(a, b, 0)};
        assign_at(frame, step->into, result);
    }
    return step + 1;
}

template <From from>
Step* append_to_temporary(Frame& frame, Step* step) {
    Reader<from> piece(frame, step->b);
    if (!piece.is_ready()) [[unlikely]]
        return fall_back(frame, step);
    frame.current = step->instruction;
    append_to(frame.at<Value>(step->into), *piece);
    piece.release();
    return step + 1;
}

template <From from>
Step* append_to_location(Frame& frame, Step* step) {
    Reader<from> piece(frame, step->b);
    ValueRef& target = target_of(frame, step);
    if (!piece.is_ready() || piece->has_table() || !target->is_string()) [[unlikely]]
        return fall_back(frame, step);
    frame.current = step->instruction;
    append_to(vorn_separate_value(target), *piece);
    piece.release();
    return step + 1;
}

// An output handler may run, so the text is held. An operand whose release could be noticed must outlast it.
template <From from>
Step* echo(Frame& frame, Step* step) {
    Reader<from> operand(frame, step->a);
    if (!operand.is_ready() || operand->is_resource() || operand->has_table()) [[unlikely]]
        return fall_back(frame, step);
    frame.current = step->instruction;
    const String text = operand->is_string() ? operand->as_string() : vorn_make_printable_value(*operand);
    operand.release();
    if (!text.empty()) host.write(text);
    return step + 1;
}

}  // namespace

StepHandler* concat_handler(const Step& step, Into into) {
    return specialize(step.a, step.b, [&]<From a, From b> {
        return into == Into::temporary ? concat_into_temporary<a, b> : concat_into_location<a, b>;
    });
}

Step* begin_string(Frame& frame, Step* step) {
    String text;
    text.reserve(step->number);
    put_temporary(frame, step, std::move(text));
    return step + 1;
}

StepHandler* append_handler(const Source& b, Into into) {
    return specialize(b, [&]<From from> {
        return into == Into::temporary ? append_to_temporary<from> : append_to_location<from>;
    });
}

StepHandler* echo_handler(const Source& a) {
    return specialize(a, []<From from> { return echo<from>; });
}

}  // namespace kiv
