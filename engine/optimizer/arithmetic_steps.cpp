// Steps whose result is a number or a boolean: operators, ++ and --, casts and the simplest functions.
#include <algorithm>

#include "engine/optimizer/handlers.h"
#include "engine/optimizer/reader.h"
#include "engine/value/comparisons.h"
#include "engine/value/number_text.h"
#include "engine/value/operators.h"

namespace kiv {
namespace {

Opcode operator_of(const Step& step) {
    const Opcode opcode = step.instruction->opcode;
    return opcode >= OP_ADD_ASSIGN ? operator_of_assignment(opcode) : opcode;
}

constexpr bool divides(Opcode opcode) {
    return opcode == OP_DIVIDE || opcode == OP_MODULO;
}

// False when the result is no integer. A divisor that is known to be sound needs no test.
template <Opcode opcode, bool is_sound_divisor = false>
[[gnu::always_inline]] inline bool on_longs(Long a, Long b, Long& result) {
    if constexpr (opcode == OP_ADD) return !__builtin_add_overflow(a, b, &result);
    if constexpr (opcode == OP_SUBTRACT) return !__builtin_sub_overflow(a, b, &result);
    if constexpr (opcode == OP_MULTIPLY) return !__builtin_mul_overflow(a, b, &result);
    if constexpr (divides(opcode)) {
        if (!is_sound_divisor && (b == 0 || b == -1)) return false;
        result = opcode == OP_DIVIDE ? a / b : a % b;
        return opcode == OP_MODULO || a % b == 0;
    }
    if constexpr (opcode == OP_SHIFT_LEFT) result = shifted_left(a, b);
    if constexpr (opcode == OP_SHIFT_RIGHT) result = shifted_right(a, b);
    if constexpr (opcode == OP_BIT_OR) result = a | b;
    if constexpr (opcode == OP_BIT_AND) result = a & b;
    if constexpr (opcode == OP_BIT_XOR) result = a ^ b;
    return true;
}

template <Opcode opcode>
constexpr double on_doubles(double a, double b) {
    return opcode == OP_ADD ? a + b : opcode == OP_SUBTRACT ? a - b : opcode == OP_MULTIPLY ? a * b : a / b;
}

[[gnu::always_inline]] inline bool read_number(const Value& value, double& number) {
    if (value.is_double()) [[likely]] {
        number = value.as_double();
        return true;
    }
    number = value.as_long();
    return value.is_long();
}

template <class Number>
[[gnu::noinline]] Step* assign_number(Frame& frame, Step* step, Number number) {
    Fresh value{number};
    assign_at(frame, step->into, value);
    return step + 1;
}

// Apart, so that the operators save no registers for the allocation.
template <class Number>
[[gnu::noinline]] Step* create_number_local(Frame& frame, Step* step, Number number) {
    create_local_at(frame, step->into, number);
    return step + 1;
}

template <class Number>
[[gnu::noinline]] Step* create_number_local_at_once(Frame& frame, Step* step, Number number) {
    if (!heap::has_cached_block(sizeof(Value))) [[unlikely]]
        return create_number_local(frame, step, number);
    create_local_at(frame, step->into, number);
    return proceed(frame, step + 1);
}

// A number shares its box after `$a = $b`, and the next write to either takes a new box, as assigning gives
// it: the old box keeps its other holders, so letting go of it destroys nothing and runs nothing. Without a
// cached block the allocation is left to assign_number, so that this saves no registers for a call.
template <class Number>
[[gnu::noinline]] Step* rebox_number(Frame& frame, Step* step, Number number) {
    ValueRef& target = target_of(frame, step);
    if (&target == Frame::unbound() || !heap::has_cached_block(sizeof(Value))) [[unlikely]]
        return assign_number(frame, step, number);
    {
        ValueRef old = std::exchange(target, ValueRef(number));
        old.let_go_of_plain();
    }
    return proceed(frame, step + 1);
}

template <Into into, class Number>
[[gnu::always_inline]] inline Step* deliver(Frame& frame, Step* step, Number number) {
    if constexpr (into == Into::temporary) {
        put_temporary(frame, step, number);
    } else if (is_new_local(frame, step->into)) {
        return create_number_local_at_once(frame, step, number);
    } else {
        Value& target = *target_of(frame, step);
        if (target.is_shared_copy()) return rebox_number(frame, step, number);
        if (target.owns_contents()) [[unlikely]]
            return assign_number(frame, step, number);
        target.replace_scalar(number);
    }
    return proceed(frame, step + 1);
}

// Arrays are merged or are fatal, and two strings combine into a string.
template <Into into>
[[gnu::noinline]] Step* any_arithmetic(Frame& frame, Step* step) {
    Reader a(frame, step->a);
    Reader b(frame, step->b);
    const Opcode opcode = operator_of(*step);
    if (!a.is_ready() || !b.is_ready() || !operator_gives_scalar_quietly(opcode, *a, *b))
        return fall_back(frame, step);
    Fresh result{apply_operator(opcode, *a, *b)};
    release_in_order(a, b);
    if (into == Into::location) {
        assign_at(frame, step->into, result);
    } else {
        put_temporary(frame, step, result.take_contents());
    }
    return step + 1;
}

// A step whose operands are a single local, as in `$x * $x`, reads it once.
enum class Operands { two, one };

template <Opcode opcode>
constexpr bool is_sound_double_divisor(double divisor) {
    return opcode != OP_DIVIDE || (divisor != 0 && divisor != -1);
}

template <Opcode opcode, From first, From second, Into into, Operands operands>
Step* arithmetic_on_doubles(Frame& frame, Step* step);

// An integer result that overflows or is inexact is what the same operator gives on doubles. A step whose
// operands are both doubles takes the handler that tests for them first, until they are not.
template <Opcode opcode, From first, From second, Into into, Operands operands = Operands::two>
Step* arithmetic(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (!a.can_peek() || !b.can_peek()) [[unlikely]]
        return fall_back(frame, step);
    const Value& right = operands == Operands::one ? *a : *b;

    if (Long result = 0; a->is_long() && right.is_long() &&
                         on_longs<opcode>(a->as_long(), right.as_long(), result)) [[likely]] {
        release_in_order<Owns::scalar>(a, b);
        return deliver<into>(frame, step, result);
    }
    if constexpr (opcode <= OP_DIVIDE) {
        double x = 0;
        double y = 0;
        if (read_number(*a, x) && read_number(right, y) && is_sound_double_divisor<opcode>(y)) {
            if (a->is_double() && right.is_double())
                step->run = arithmetic_on_doubles<opcode, first, second, into, operands>;
            release_in_order<Owns::scalar>(a, b);
            return deliver<into>(frame, step, on_doubles<opcode>(x, y));
        }
    }
    return any_arithmetic<into>(frame, step);
}

// Taking the other handler back costs a store, so operands that change their type every time cost little.
template <Opcode opcode, From first, From second, Into into, Operands operands>
Step* arithmetic_on_doubles(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (a.can_peek() && b.can_peek()) [[likely]] {
        const Value& right = operands == Operands::one ? *a : *b;
        if (a->is_double() && right.is_double() && is_sound_double_divisor<opcode>(right.as_double()))
            [[likely]] {
            const double result = on_doubles<opcode>(a->as_double(), right.as_double());
            release_in_order<Owns::scalar>(a, b);
            return deliver<into>(frame, step, result);
        }
    }
    step->run = arithmetic<opcode, first, second, into, operands>;
    return arithmetic<opcode, first, second, into, operands>(frame, step);
}

// With an integer literal on the right, which needs no test of its type, nor as a divisor.
template <Opcode opcode, From first, Into into>
Step* arithmetic_by_integer(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Long result = 0;
    if (a.can_peek() && a->is_long() && on_longs<opcode, true>(a->as_long(), step->b.integer, result))
        [[likely]] {
        a.release_scalar();
        return deliver<into>(frame, step, result);
    }
    return arithmetic<opcode, first, From::constant, into>(frame, step);
}

constexpr bool is_sound_divisor(Long divisor) {
    return divisor != 0 && divisor != -1;
}

bool is_one_local(const Step& step) {
    return step.a.from == From::location && step.b.from == From::location && step.a.offset == step.b.offset;
}

template <Opcode opcode>
StepHandler* arithmetic_for(const Step& step, Into into) {
    const Value* b = step.b.from == From::constant ? step.b.constant : nullptr;
    if (b != nullptr && b->is_long() && (!divides(opcode) || is_sound_divisor(b->as_long()))) {
        return specialize(step.a, [&]<From a> {
            return into == Into::temporary ? arithmetic_by_integer<opcode, a, Into::temporary>
                                           : arithmetic_by_integer<opcode, a, Into::location>;
        });
    }
    if (is_one_local(step)) {
        return into == Into::temporary
                   ? arithmetic<opcode, From::location, From::location, Into::temporary, Operands::one>
                   : arithmetic<opcode, From::location, From::location, Into::location, Operands::one>;
    }
    return specialize(step.a, step.b, [&]<From a, From b> {
        return into == Into::temporary ? arithmetic<opcode, a, b, Into::temporary>
                                       : arithmetic<opcode, a, b, Into::location>;
    });
}

// A product into a temporary that the next step adds, subtracts or multiplies at once, as in `$x * $x + $c`
// or `3 * $n + 1`, takes that step's work on as well when all three operands are doubles, or all are integers
// and neither result overflows: the product then never goes to its slot, which nothing but that step reads.
// Such numbers report nothing and own nothing, so reading the third operand before the product is found
// changes nothing. Else the product is made alone, and the next step runs as it would have. An overflow
// leaves the pair as it is; any other operand makes it the product's for good, since the step takes the
// product's own handler.
template <From first, From second, Operands operands, Opcode outer, bool product_is_left, From third,
          Into into>
Step* product_and_next(Frame& frame, Step* step) {
    Step* const next = step + 1;
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    Reader<third> c(frame, product_is_left ? next->b : next->a);
    constexpr StepHandler* product_alone = arithmetic<OP_MULTIPLY, first, second, Into::temporary, operands>;
    if (a.can_peek() && b.can_peek() && c.can_peek()) [[likely]] {
        const Value& right = operands == Operands::one ? *a : *b;
        if (a->is_double() && right.is_double() && c->is_double()) [[likely]] {
            const double product = a->as_double() * right.as_double();
            return deliver<into>(frame, next,
                                 product_is_left ? on_doubles<outer>(product, c->as_double())
                                                 : on_doubles<outer>(c->as_double(), product));
        }
        if (a->is_long() && right.is_long() && c->is_long()) {
            Long product = 0;
            Long result = 0;
            if (!on_longs<OP_MULTIPLY>(a->as_long(), right.as_long(), product) ||
                !(product_is_left ? on_longs<outer>(product, c->as_long(), result)
                                  : on_longs<outer>(c->as_long(), product, result))) [[unlikely]]
                return product_alone(frame, step);
            return deliver<into>(frame, next, result);
        }
    }
    step->run = product_alone;
    return step->run(frame, step);
}

// A Source that product_and_next reads as a number in place: a variable would need releasing.
bool is_read_in_place(const Source& source) {
    return source.from != From::variable;
}

template <From first, From second, Operands operands, Opcode outer, bool product_is_left>
StepHandler* product_and_next_for(const Source& third, Into into) {
    return specialize(third, [&]<From c>() -> StepHandler* {
        if constexpr (c == From::variable) return nullptr;
        return into == Into::temporary
                   ? product_and_next<first, second, operands, outer, product_is_left, c, Into::temporary>
                   : product_and_next<first, second, operands, outer, product_is_left, c, Into::location>;
    });
}

template <From first, From second, Operands operands, bool product_is_left>
StepHandler* product_and_next_for(Opcode outer, const Source& third, Into into) {
    switch (outer) {
        case OP_ADD:
            return product_and_next_for<first, second, operands, OP_ADD, product_is_left>(third, into);
        case OP_SUBTRACT:
            return product_and_next_for<first, second, operands, OP_SUBTRACT, product_is_left>(third, into);
        default:
            return product_and_next_for<first, second, operands, OP_MULTIPLY, product_is_left>(third, into);
    }
}

template <From first, From second, Operands operands>
StepHandler* product_and_next_for(Opcode outer, bool product_is_left, const Source& third, Into into) {
    return product_is_left ? product_and_next_for<first, second, operands, true>(outer, third, into)
                           : product_and_next_for<first, second, operands, false>(outer, third, into);
}

// Two products of locations (of locals, or of members that earlier steps found) into temporaries that the
// step after them adds, subtracts or multiplies, as in `$x * $x + $y * $y` or `$a * $d - $b * $c`, are found
// by the first step together with that step's result, when all four operands are doubles. Else the first
// product is made alone, and the second step, which pairs with the third as product_and_next does, runs as
// it would have.
template <Operands left_operands, Operands right_operands, Opcode outer>
[[gnu::always_inline]] inline bool combine_products(Frame& frame, const Step* step, double& result) {
    const Step* const second = step + 1;
    const Reader<From::location> a(frame, step->a);
    const Reader<From::location> b(frame, left_operands == Operands::one ? step->a : step->b);
    const Reader<From::location> c(frame, second->a);
    const Reader<From::location> d(frame, right_operands == Operands::one ? second->a : second->b);
    if (!a->is_double() || !b->is_double() || !c->is_double() || !d->is_double()) [[unlikely]]
        return false;
    result = on_doubles<outer>(a->as_double() * b->as_double(), c->as_double() * d->as_double());
    return true;
}

template <Operands left_operands>
Step* first_product_alone(Frame& frame, Step* step) {
    step->run = arithmetic<OP_MULTIPLY, From::location, From::location, Into::temporary, left_operands>;
    return step->run(frame, step);
}

template <Operands left_operands, Operands right_operands, Opcode outer, Into into>
Step* products_and_next(Frame& frame, Step* step) {
    if (double result = 0; combine_products<left_operands, right_operands, outer>(frame, step, result))
        [[likely]]
        return deliver<into>(frame, step + 2, result);
    return first_product_alone<left_operands>(frame, step);
}

// The same, when the next step compares the result with a number literal and branches, as in
// `$x * $x + $y * $y <= 4.0`: that step's test is made here, with its own branches.
template <Operands left_operands, Operands right_operands, Opcode outer, Opcode test, bool literal_is_left>
Step* products_tested(Frame& frame, Step* step) {
    double result = 0;
    if (!combine_products<left_operands, right_operands, outer>(frame, step, result)) [[unlikely]]
        return first_product_alone<left_operands>(frame, step);
    Step* const tester = step + 3;
    const Value& literal = *(literal_is_left ? tester->a : tester->b).constant;
    const double bound = literal.is_double() ? literal.as_double() : literal.as_long();
    const int order = literal_is_left ? compare_doubles(bound, result) : compare_doubles(result, bound);
    return branch(frame, tester, test == OP_IS_LESS ? order < 0 : order <= 0);
}

template <Operands left_operands, Operands right_operands, Opcode outer>
StepHandler* products_tested_for(Opcode test, bool literal_is_left) {
    if (test == OP_IS_LESS) {
        return literal_is_left ? products_tested<left_operands, right_operands, outer, OP_IS_LESS, true>
                               : products_tested<left_operands, right_operands, outer, OP_IS_LESS, false>;
    }
    return literal_is_left
               ? products_tested<left_operands, right_operands, outer, OP_IS_LESS_OR_EQUAL, true>
               : products_tested<left_operands, right_operands, outer, OP_IS_LESS_OR_EQUAL, false>;
}

// A product of two locations, or of one with itself.
bool is_product_of_locations(const Step& step) {
    return step.instruction->opcode == OP_MULTIPLY && step.instruction->result.kind == OPERAND_TEMPORARY &&
           step.a.from == From::location && step.b.from == From::location;
}

template <int change, bool keeps_old_value>
[[gnu::noinline]] Step* any_increment(Frame& frame, Step* step) {
    ValueRef& target = target_of(frame, step);
    if (&target == Frame::unbound()) return fall_back(frame, step);
    if (keeps_old_value) frame.at<Slot>(step->number).put(target->copy());
    const bool drops_copy = step->instruction->extended_as<OldValue>() == OldValue::dropped;
    const Value dropped = drops_copy && target->has_table() ? target->copy() : Value();
    (change > 0 ? vorn_op_increment : vorn_op_decrement)(vorn_separate_value(target));
    return step + 1;
}

// The number that `++` or `--` makes of an integer whose box it may write in place, unless that would leave
// 32 bits; else nothing, and any_increment does it all.
template <int change>
[[gnu::always_inline]] inline bool changes_in_place(const Value& target, Long& result) {
    return target.is_long() && !target.is_shared_copy() &&
           !__builtin_add_overflow(target.as_long(), change, &result);
}

template <int change, bool keeps_old_value>
Step* increment(Frame& frame, Step* step) {
    Value& target = *target_of(frame, step);
    Long result = 0;
    if (!changes_in_place<change>(target, result)) [[unlikely]]
        return any_increment<change, keeps_old_value>(frame, step);
    const Long old_value = target.as_long();
    target.replace_scalar(result);
    if (keeps_old_value) frame.at<Slot>(step->number).put(old_value);
    return proceed(frame, step + 1);
}

// Whether a test reads the local that the step before it has just incremented.
enum class Tested { same, other };

// A test of a local against an integer literal, by a step that starts its own region, as the test of a for
// loop after `$i++` does: once the increment is made, its region has ended, and the step that went on to the
// test's step does the test's work for it when the local is an integer.
template <int change, Opcode test, Tested tested>
Step* increment_and_test(Frame& frame, Step* step) {
    Value& target = *target_of(frame, step);
    Long result = 0;
    if (!changes_in_place<change>(target, result)) [[unlikely]]
        return any_increment<change, false>(frame, step);
    target.replace_scalar(result);
    Step* const tester = step + 1;
    if constexpr (tested == Tested::other) {
        const Reader<From::location> local(frame, tester->a);
        if (!local->is_long()) [[unlikely]]
            return proceed(frame, tester);
        result = local->as_long();
    }
    return branch(frame, tester, holds<test>(compare_longs(result, tester->b.constant->as_long())));
}

// `%` by an integer literal other than 0 and -1 and `&` with one give an integer for an integer, and report
// nothing. So when such a result is compared with an integer literal by the next step, which branches on it,
// as in `$n % 2 == 0` or `($j & 7) != 0`, the operation's step makes the test as well if the local is an
// integer, and the result never goes to its temporary, which only the test reads. Any other operand goes the
// way of the two steps alone.
template <Opcode opcode, Opcode test>
Step* tested_by_integer(Frame& frame, Step* step) {
    const Reader<From::location> a(frame, step->a);
    if (!a->is_long()) [[unlikely]]
        return arithmetic_by_integer<opcode, From::location, Into::temporary>(frame, step);
    Long result = 0;
    on_longs<opcode, true>(a->as_long(), step->b.constant->as_long(), result);
    Step* const tester = step + 1;
    return branch(frame, tester, holds<test>(compare_longs(result, tester->b.constant->as_long())));
}

// Picks an instance by a comparison that a test against an integer literal makes; null for any other.
template <class Pick>
StepHandler* for_integer_test(Opcode test, Pick pick) {
    switch (test) {
        case OP_IS_LESS: return pick.template operator()<OP_IS_LESS>();
        case OP_IS_LESS_OR_EQUAL: return pick.template operator()<OP_IS_LESS_OR_EQUAL>();
        case OP_IS_EQUAL: return pick.template operator()<OP_IS_EQUAL>();
        case OP_IS_NOT_EQUAL: return pick.template operator()<OP_IS_NOT_EQUAL>();
        case OP_IS_IDENTICAL: return pick.template operator()<OP_IS_IDENTICAL>();
        case OP_IS_NOT_IDENTICAL: return pick.template operator()<OP_IS_NOT_IDENTICAL>();
        default: return nullptr;
    }
}

bool is_integer_literal(const Source& source) {
    return source.from == From::constant && source.constant != nullptr && source.constant->is_long();
}

// A function of one Value that reports nothing. It gives nothing for an operand that it leaves to others.
template <auto function, From from>
Step* unary(Frame& frame, Step* step) {
    Reader<from> a(frame, step->a);
    if (!a.is_ready()) [[unlikely]]
        return fall_back(frame, step);
    const auto result = function(*a);
    if (!result) [[unlikely]]
        return fall_back(frame, step);
    a.release();
    put_temporary(frame, step, *result);
    return proceed(frame, step + 1);
}

template <auto function>
StepHandler* unary_for(const Source& a) {
    return specialize(a, []<From from> { return unary<function, from>; });
}

std::optional<Long> as_integer(const Value& value) {
    return value.is_double() ? double_to_long(value.as_double()) : value.to_long();
}

std::optional<double> as_real(const Value& value) {
    return value.to_double();
}

std::optional<bool> as_boolean(const Value& value) {
    return vorn_value_is_true(value);
}

std::optional<size_t> count_of(const Value& value) {
    return value.is_array() ? std::optional(value.table().size()) : std::nullopt;
}

std::optional<size_t> length_of(const Value& value) {
    return value.is_string() ? std::optional(value.as_view().size()) : std::nullopt;
}

std::optional<Long> first_byte_of(const Value& value) {
    if (!value.is_string() || value.as_view().empty()) return std::nullopt;
    return static_cast<unsigned char>(value.as_view().front());
}

// A cast converts a copy, and letting go of a table's copy can take the flag off a reference among its
// elements, so a table is left to the plain handler.
template <auto function>
auto of_scalar(const Value& value) -> decltype(function(value)) {
    if (value.has_table()) return std::nullopt;
    return function(value);
}

template <Type type>
std::optional<bool> has_type(const Value& value) {
    return value.type() == type;
}

struct Intrinsic {
    std::string_view name;
    StepHandler* (*handler_for)(const Source&);
};

// Whatever their argument, these functions give a number, a boolean or null.
constexpr Intrinsic intrinsics[] = {
    {"count", unary_for<count_of>},
    {"sizeof", unary_for<count_of>},
    {"strlen", unary_for<length_of>},
    {"ord", unary_for<first_byte_of>},
    {"intval", unary_for<as_integer>},
    {"is_array", unary_for<has_type<Type::array>>},
    {"is_string", unary_for<has_type<Type::string>>},
    {"is_int", unary_for<has_type<Type::integer>>},
    {"is_null", unary_for<has_type<Type::null>>},
};

// The operator of a step that takes two products of locations as its operands, in order; else nothing.
std::optional<Opcode> operator_of_products(const Step& first, const Step& second, const Step& next) {
    const Opcode outer = operator_of(next);
    const auto is_result_of = [](const Source& source, const Step& product) {
        return source.from == From::temporary && !source.is_kept && source.offset == product.into;
    };
    if (!is_product_of_locations(first) || !is_product_of_locations(second) ||
        !(outer == OP_ADD || outer == OP_SUBTRACT || outer == OP_MULTIPLY) || !is_result_of(next.a, first) ||
        !is_result_of(next.b, second))
        return std::nullopt;
    return outer;
}

// Picks an instance by the operands of the two products and the operator.
template <class Pick>
StepHandler* for_products(const Step& first, const Step& second, Opcode outer, Pick pick) {
    const auto by_operator = [&]<Operands left, Operands right> {
        switch (outer) {
            case OP_ADD: return pick.template operator()<left, right, OP_ADD>();
            case OP_SUBTRACT: return pick.template operator()<left, right, OP_SUBTRACT>();
            default: return pick.template operator()<left, right, OP_MULTIPLY>();
        }
    };
    if (is_one_local(first)) {
        return is_one_local(second) ? by_operator.template operator()<Operands::one, Operands::one>()
                                    : by_operator.template operator()<Operands::one, Operands::two>();
    }
    return is_one_local(second) ? by_operator.template operator()<Operands::two, Operands::one>()
                                : by_operator.template operator()<Operands::two, Operands::two>();
}

// `return $a + $b` in a function whose locals are its parameters: an operation on two integers gives its
// result to the caller and leaves, as the next step would with the temporary, which nothing else reads. The
// operands are let go of first, as the operation's own step lets go of them. An overflow leaves the pair to
// the two steps for this time, and any other operand for good. A literal on the right is an integer.
template <Opcode opcode, From first, From second>
Step* arithmetic_and_return(Frame& frame, Step* step) {
    constexpr bool by_integer = second == From::constant;
    constexpr StepHandler* alone = by_integer ? arithmetic_by_integer<opcode, first, Into::temporary>
                                              : arithmetic<opcode, first, second, Into::temporary>;
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (!a.can_peek() || !b.can_peek() || !a->is_long() || !(by_integer || b->is_long())) [[unlikely]] {
        step->run = alone;
        return alone(frame, step);
    }
    Long result = 0;
    if (!on_longs<opcode>(a->as_long(), by_integer ? step->b.integer : b->as_long(), result)) [[unlikely]]
        return alone(frame, step);
    release_in_order<Owns::scalar>(a, b);
    return return_number(frame, result);
}

template <Opcode opcode>
StepHandler* arithmetic_and_return_for(const Step& operation) {
    if (operation.b.from == From::constant && !operation.b.constant->is_long()) return nullptr;
    return specialize(operation.a, operation.b, []<From a, From b>() -> StepHandler* {
        if constexpr (a == From::constant) return nullptr;
        return arithmetic_and_return<opcode, a, b>;
    });
}

}  // namespace

StepHandler* arithmetic_handler(const Step& step, Into into) {
    switch (operator_of(step)) {
        case OP_ADD: return arithmetic_for<OP_ADD>(step, into);
        case OP_SUBTRACT: return arithmetic_for<OP_SUBTRACT>(step, into);
        case OP_MULTIPLY: return arithmetic_for<OP_MULTIPLY>(step, into);
        case OP_DIVIDE: return arithmetic_for<OP_DIVIDE>(step, into);
        case OP_MODULO: return arithmetic_for<OP_MODULO>(step, into);
        case OP_SHIFT_LEFT: return arithmetic_for<OP_SHIFT_LEFT>(step, into);
        case OP_SHIFT_RIGHT: return arithmetic_for<OP_SHIFT_RIGHT>(step, into);
        case OP_BIT_OR: return arithmetic_for<OP_BIT_OR>(step, into);
        case OP_BIT_AND: return arithmetic_for<OP_BIT_AND>(step, into);
        case OP_BIT_XOR: return arithmetic_for<OP_BIT_XOR>(step, into);
        default:
            return into == Into::temporary ? any_arithmetic<Into::temporary> : any_arithmetic<Into::location>;
    }
}

StepHandler* pair_handler(const Step& product, const Step& next, Into into) {
    const Opcode outer = operator_of(next);
    const auto is_product = [&](const Source& source) {
        return source.from == From::temporary && !source.is_kept && source.offset == product.into;
    };
    if (product.instruction->opcode != OP_MULTIPLY || product.instruction->result.kind != OPERAND_TEMPORARY ||
        !(outer == OP_ADD || outer == OP_SUBTRACT || outer == OP_MULTIPLY))
        return nullptr;
    const bool product_is_left = is_product(next.a);
    if (!product_is_left && !is_product(next.b)) return nullptr;
    const Source& third = product_is_left ? next.b : next.a;
    if (!is_read_in_place(product.a) || !is_read_in_place(product.b) || !is_read_in_place(third))
        return nullptr;
    if (is_one_local(product)) {
        return product_and_next_for<From::location, From::location, Operands::one>(outer, product_is_left,
                                                                                   third, into);
    }
    return specialize(product.a, product.b, [&]<From a, From b>() -> StepHandler* {
        if constexpr (a == From::variable || b == From::variable) return nullptr;
        return product_and_next_for<a, b, Operands::two>(outer, product_is_left, third, into);
    });
}

StepHandler* products_handler(const Step& first, const Step& second, const Step& next, Into into) {
    const std::optional<Opcode> outer = operator_of_products(first, second, next);
    if (!outer) return nullptr;
    return for_products(first, second, *outer, [&]<Operands left, Operands right, Opcode opcode> {
        return into == Into::temporary ? products_and_next<left, right, opcode, Into::temporary>
                                       : products_and_next<left, right, opcode, Into::location>;
    });
}

StepHandler* tested_products_handler(const Step& first, const Step& second, const Step& next,
                                     const Step& tester) {
    const std::optional<Opcode> outer = operator_of_products(first, second, next);
    const Opcode test = tester.instruction->opcode;
    if (!outer || (test != OP_IS_LESS && test != OP_IS_LESS_OR_EQUAL)) return nullptr;
    const auto is_result = [&](const Source& source) {
        return source.from == From::temporary && !source.is_kept && source.offset == next.into;
    };
    const auto is_number = [](const Source& source) {
        return source.from == From::constant && (source.constant->is_long() || source.constant->is_double());
    };
    const bool literal_is_left = is_number(tester.a) && is_result(tester.b);
    if (!literal_is_left && !(is_result(tester.a) && is_number(tester.b))) return nullptr;
    return for_products(first, second, *outer, [&]<Operands left, Operands right, Opcode opcode> {
        return products_tested_for<left, right, opcode>(test, literal_is_left);
    });
}

StepHandler* tested_integer_handler(const Step& operation, const Step& tester) {
    const Opcode opcode = operation.instruction->opcode;
    const bool is_operation_of_local =
        (opcode == OP_MODULO || opcode == OP_BIT_AND) &&
        operation.instruction->result.kind == OPERAND_TEMPORARY && operation.a.from == From::location &&
        is_integer_literal(operation.b) &&
        (opcode != OP_MODULO || is_sound_divisor(operation.b.constant->as_long()));
    const bool tests_result = tester.a.from == From::temporary && !tester.a.is_kept &&
                              tester.a.offset == operation.into && is_integer_literal(tester.b);
    if (!is_operation_of_local || !tests_result) return nullptr;
    return for_integer_test(tester.instruction->opcode, [&]<Opcode test> {
        return opcode == OP_MODULO ? tested_by_integer<OP_MODULO, test> : tested_by_integer<OP_BIT_AND, test>;
    });
}

StepHandler* returned_arithmetic_handler(const Step& operation, const Step& returner) {
    const bool returns_result =
        returns_temporary_quickly(returner) && !returner.a.is_kept && returner.a.offset == operation.into;
    if (!returns_result || operation.instruction->result.kind != OPERAND_TEMPORARY ||
        operation.run != arithmetic_handler(operation, Into::temporary))
        return nullptr;
    switch (operation.instruction->opcode) {
        case OP_ADD: return arithmetic_and_return_for<OP_ADD>(operation);
        case OP_SUBTRACT: return arithmetic_and_return_for<OP_SUBTRACT>(operation);
        case OP_MULTIPLY: return arithmetic_and_return_for<OP_MULTIPLY>(operation);
        default: return nullptr;
    }
}

StepHandler* increment_and_test_handler(const Step& increment, const Step& tester) {
    const Opcode opcode = increment.instruction->opcode;
    const bool is_plain_increment = (opcode == OP_PRE_INCREMENT || opcode == OP_PRE_DECREMENT) &&
                                    increment.run == increment_handler(opcode);
    if (!is_plain_increment || tester.a.from != From::location || !is_integer_literal(tester.b))
        return nullptr;
    const bool is_same = tester.a.offset == increment.into;
    return for_integer_test(tester.instruction->opcode, [&]<Opcode test> {
        if (opcode == OP_PRE_INCREMENT) {
            return is_same ? increment_and_test<1, test, Tested::same>
                           : increment_and_test<1, test, Tested::other>;
        }
        return is_same ? increment_and_test<-1, test, Tested::same>
                       : increment_and_test<-1, test, Tested::other>;
    });
}

StepHandler* increment_handler(Opcode opcode) {
    switch (opcode) {
        case OP_PRE_INCREMENT: return increment<1, false>;
        case OP_PRE_DECREMENT: return increment<-1, false>;
        case OP_POST_INCREMENT: return increment<1, true>;
        default: return increment<-1, true>;
    }
}

StepHandler* cast_handler(Type type, const Source& a) {
    switch (type) {
        case Type::integer: return unary_for<of_scalar<as_integer>>(a);
        case Type::real: return unary_for<of_scalar<as_real>>(a);
        case Type::boolean: return unary_for<of_scalar<as_boolean>>(a);
        default: return nullptr;
    }
}

bool counts_local(const Step& step) {
    return step.run == unary<count_of, From::location>;
}

StepHandler* intrinsic_handler(const FunctionRecord& function, const Source& a) {
    if (!function.is_internal() || vorn_is_disabled(function)) return nullptr;
    const Intrinsic* found = std::ranges::find(intrinsics, std::string_view(function.name), &Intrinsic::name);
    return found != std::end(intrinsics) ? found->handler_for(a) : nullptr;
}

}  // namespace kiv
