// Tests, and the steps that choose where to go on.
#include "engine/optimizer/handlers.h"
#include "engine/optimizer/reader.h"
#include "engine/value/comparisons.h"

namespace kiv {
namespace {

// A member that isset looked for in vain has the unbound location. A local in a Scope may just not be cached.
bool is_known_missing(Frame& frame, const Source& source) {
    return source.from == From::location && (frame.scope == nullptr || frame.is_register(source.offset));
}

// Nothing when the plain handlers must decide. Otherwise the operands have been released.
std::optional<bool> take_test(Frame& frame, const Step* step) {
    const Instruction& test = *step->instruction;
    Reader a(frame, step->a);
    // A missing member still goes on for isset and empty, because there absence is itself an
    // answer. For other tests an operand that is not ready goes to the plain handlers.
    if (!a.is_ready() && !(test.opcode == OP_ISSET_OR_EMPTY && is_known_missing(frame, step->a)))
        return std::nullopt;

    if (is_comparison(test.opcode) || test.opcode == OP_SWITCH_CASE) {
        // Both operands are checked before either is released, so that on nullopt the caller can
        // still hand the whole step to fall_back.
        Reader b(frame, step->b);
        // Comparing tables can be fatal.
        if (!b.is_ready() || (a->has_table() && b->has_table())) return std::nullopt;
        const bool outcome = test.opcode == OP_SWITCH_CASE ? vorn_op_equal(*a, *b)
                                                           : apply_operator(test.opcode, *a, *b).as_bool();
        release_in_order(a, b);
        return outcome;
    }
    bool outcome = false;
    if (test.opcode == OP_ISSET_OR_EMPTY) {
        outcome = passes_isset_test(test.op2.as<IssetKind>(), *a);
    } else {
        // The inequality flips the truth for OP_BOOL_NOT alone: a true operand gives true != true,
        // so false, while under another opcode it gives true != false, so true.
        outcome = vorn_value_is_true(*a) != (test.opcode == OP_BOOL_NOT);
    }
    a.release();
    return outcome;
}

[[gnu::noinline]] Step* any_branch(Frame& frame, Step* step) {
    const std::optional<bool> outcome = take_test(frame, step);
    if (!outcome) return fall_back(frame, step);
    return *outcome ? step->if_true : step->if_false;
}

// A cheap filter that may wrongly say yes, as for "#x", which costs only the full comparison.
// Digits, signs, the point and white space all sort at or below '9' in ASCII. So "-5" and "7"
// pass, while "abc", "" and a lone "-" do not.
bool may_be_numeric(std::string_view text) {
    return !text.empty() && text.front() <= '9' && (text.size() > 1 || ascii::is_digit(text.front()));
}

// Different texts are equal only as numbers, and few texts even start like one.
[[gnu::always_inline]] inline bool strings_loosely_equal(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && (a.data() == b.data() || a == b)) return true;
    // "1e1" against "10" passes both filters and is compared as numbers, while "abc" against "10"
    // ends here without the call.
    return may_be_numeric(a) && may_be_numeric(b) && vorn_compare_strings_smart(a, b) == 0;
}

// Reached from compare once both operands are known to be strings, and only for the four equality
// opcodes, as the ordering ones leave through any_branch.
template <Opcode opcode, From first, From second>
[[gnu::noinline]] Step* compare_strings(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    const bool is_loose = opcode == OP_IS_EQUAL || opcode == OP_IS_NOT_EQUAL;
    const bool are_equal =
        is_loose ? strings_loosely_equal(a->as_view(), b->as_view()) : a->as_view() == b->as_view();
    // The views point into the operands, so the release must wait until the outcome is known. It
    // is the full release, since strings are no scalars.
    release_in_order(a, b);
    // Zero stands for equal and 1 for different. The sign carries no meaning, as no ordering
    // opcode gets here.
    return branch(frame, step, holds<opcode>(are_equal ? 0 : 1));
}

// Declared ahead because the two handlers name each other: each can put the other into step->run.
template <Opcode opcode, From first, From second>
Step* compare_doubles_first(Frame& frame, Step* step);

// Two doubles make the step take the handler that tests for them first, until they are not.
template <Opcode opcode, From first, From second>
Step* compare(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (!a.can_peek() || !b.can_peek()) [[unlikely]]
        return fall_back(frame, step);

    bool outcome = false;
    if (a->is_long() && b->is_long()) [[likely]] {
        outcome = holds<opcode>(compare_longs(a->as_long(), b->as_long()));
    } else if (a->is_double() && b->is_double()) {
        // This changes only the next run of the step; the present one finishes here. Mixed pairs
        // such as 1.5 < 2 leave the handler as it is.
        step->run = compare_doubles_first<opcode, first, second>;
        outcome = holds<opcode>(compare_doubles(a->as_double(), b->as_double()));
    } else if constexpr (opcode == OP_IS_LESS || opcode == OP_IS_LESS_OR_EQUAL) {
        if (a->is_double() && b->is_long()) {
            outcome = holds<opcode>(compare_doubles(a->as_double(), b->as_long()));
        } else if (a->is_long() && b->is_double()) {
            outcome = holds<opcode>(compare_doubles(a->as_long(), b->as_double()));
        } else {
            // Nothing has been released yet, so any_branch can read both operands again from the
            // start.
            return any_branch(frame, step);
        }
    } else {
        // A long and a double also take any_branch here, since `1 == 1.0` and `1 === 1.0` need
        // different answers.
        return a->is_string() && b->is_string() ? compare_strings<opcode, first, second>(frame, step)
                                                : any_branch(frame, step);
    }
    // Only longs and doubles reach this line, every other type having returned above, so the
    // scalar release is enough.
    release_in_order<Owns::scalar>(a, b);
    return branch(frame, step, outcome);
}

template <Opcode opcode, From first, From second>
Step* compare_doubles_first(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    Reader<second> b(frame, step->b);
    if (a.can_peek() && b.can_peek() && a->is_double() && b->is_double()) [[likely]] {
        const bool outcome = holds<opcode>(compare_doubles(a->as_double(), b->as_double()));
        release_in_order<Owns::scalar>(a, b);
        return branch(frame, step, outcome);
    }
    // A step that saw 1.5 < 2.5 and now sees 1 < 2 gets its general handler back, which then
    // answers this run too. Nothing has been released before the hand-over.
    step->run = compare<opcode, first, second>;
    return compare<opcode, first, second>(frame, step);
}

// With an integer literal on the right, whose type needs no test.
template <Opcode opcode, From first>
Step* compare_with_integer(Frame& frame, Step* step) {
    Reader<first> a(frame, step->a);
    if (a.can_peek() && a->is_long()) [[likely]] {
        const bool outcome = holds<opcode>(compare_longs(a->as_long(), step->b.integer));
        a.release_scalar();
        return branch(frame, step, outcome);
    }
    // The right side stays an integer, so compare never meets two doubles here, and step->run
    // keeps this handler.
    return compare<opcode, first, From::constant>(frame, step);
}

template <Opcode opcode>
StepHandler* compare_for(const Step& step) {
    // The source kind is tested first, as b.constant is to be followed only when b is a constant.
    if (step.b.from == From::constant && step.b.constant->is_long())
        return specialize(step.a, []<From a> { return compare_with_integer<opcode, a>; });
    return specialize(step.a, step.b, []<From a, From b> { return compare<opcode, a, b>; });
}

// `$i < count($list)`, which counts as the step of count() does, and tests the count unless the local is no
// integer. The count is not written where the test would look for it, as nothing else reads it.
template <Opcode opcode>
Step* compare_with_count(Frame& frame, Step* step) {
    // The test must directly follow the count step, which counted_test_handler's caller has to
    // ensure. Its left operand and its targets are used, not those of the count step.
    Step* test = step + 1;
    const Reader<From::location> subject(frame, step->a);
    const Reader<From::location> a(frame, test->a);
    if (!subject->is_array()) [[unlikely]]
        return fall_back(frame, step);
    const auto count = static_cast<Long>(subject->table().size());
    // With `$i` at 1.5, say, the count is written after all and the test runs as a step of its
    // own, finding it in the usual place.
    if (!a.can_peek() || !a->is_long()) [[unlikely]] {
        put_temporary(frame, step, count);
        return test;
    }
    return branch(frame, test, holds<opcode>(compare_longs(a->as_long(), count)));
}

template <From from>
Step* branch_on_truth(Frame& frame, Step* step) {
    Reader<from> a(frame, step->a);
    if (!a.is_ready()) [[unlikely]]
        return fall_back(frame, step);
    // A bool is read directly, which spares the call; other types are converted by
    // vorn_value_is_true.
    const bool outcome = a->is_bool() ? a->as_bool() : vorn_value_is_true(*a);
    a.release();
    return branch(frame, step, outcome);
}

template <IssetKind kind>
Step* branch_on_isset(Frame& frame, Step* step) {
    const Reader<From::location> a(frame, step->a);
    // Without a Scope a location that is not ready is truly unset, and the isset test can judge it
    // as it stands.
    if (frame.scope != nullptr && !a.is_ready()) return any_branch(frame, step);
    return branch(frame, step, passes_isset_test(kind, *a));
}

}  // namespace

StepHandler* branch_handler(const Step& step) {
    switch (step.instruction->opcode) {
        case OP_IS_LESS: return compare_for<OP_IS_LESS>(step);
        case OP_IS_LESS_OR_EQUAL: return compare_for<OP_IS_LESS_OR_EQUAL>(step);
        case OP_IS_EQUAL: return compare_for<OP_IS_EQUAL>(step);
        case OP_IS_NOT_EQUAL: return compare_for<OP_IS_NOT_EQUAL>(step);
        case OP_IS_IDENTICAL: return compare_for<OP_IS_IDENTICAL>(step);
        case OP_IS_NOT_IDENTICAL: return compare_for<OP_IS_NOT_IDENTICAL>(step);
        case OP_SWITCH_CASE: return any_branch;
        case OP_ISSET_OR_EMPTY:
            if (step.a.from != From::location) return any_branch;
            return step.instruction->op2.as<IssetKind>() == IssetKind::isset
                       ? branch_on_isset<IssetKind::isset>
                       : branch_on_isset<IssetKind::empty>;
        // Every opcode not named above branches on the truth of its first operand.
        default: return specialize(step.a, []<From from> { return branch_on_truth<from>; });
    }
}

StepHandler* counted_test_handler(const Step& count, const Step& test) {
    // The count must be the right operand, in the very temporary that the count step fills, and
    // must not be kept for a later reader. If count.into is 96, test.b.offset must be 96 too.
    const bool tests_the_count = test.a.from == From::location && test.b.from == From::temporary &&
                                 !test.b.is_kept && test.b.offset == count.into;
    // A test that has any handler but its ordinary branching one, such as test_into_temporary, is
    // not joined, because the joined step would branch in its place.
    if (!counts_local(count) || !tests_the_count || test.run != branch_handler(test)) return nullptr;
    switch (test.instruction->opcode) {
        case OP_IS_LESS: return compare_with_count<OP_IS_LESS>;
        case OP_IS_LESS_OR_EQUAL: return compare_with_count<OP_IS_LESS_OR_EQUAL>;
        case OP_IS_EQUAL: return compare_with_count<OP_IS_EQUAL>;
        case OP_IS_NOT_EQUAL: return compare_with_count<OP_IS_NOT_EQUAL>;
        case OP_IS_IDENTICAL: return compare_with_count<OP_IS_IDENTICAL>;
        case OP_IS_NOT_IDENTICAL: return compare_with_count<OP_IS_NOT_IDENTICAL>;
        default: return nullptr;
    }
}

Step* test_into_temporary(Frame& frame, Step* step) {
    // Unlike any_branch, this stores the outcome and goes on to the next step, for tests whose
    // result is used as a value.
    const std::optional<bool> outcome = take_test(frame, step);
    if (!outcome) return fall_back(frame, step);
    put_temporary(frame, step, *outcome);
    return step + 1;
}

Step* jump(Frame& frame, Step* step) {
    return proceed_at(frame, step->if_true);
}

// A numeric string is looked up as an index or as a text that no label has, and rightly matches none.
Step* select_case(Frame& frame, Step* step) {
    const Reader subject(frame, step->a);
    // A number of 1 marks integer labels, any other number string labels. A subject of another
    // type may still equal a label loosely, so it goes on to the next step and not to if_false.
    if (!subject.can_peek() || subject->type() != (step->number == 1 ? Type::integer : Type::string))
        return step + 1;
    const std::uint32_t* start =
        subject->is_long() ? step->cases->find(subject->as_long()) : step->cases->find(subject->as_string());
    // The table gives an instruction's index, which entries turns into the step to go on at. A
    // null result means that no label matched.
    return start != nullptr ? frame.routine->fast_code->entries[*start] : step->if_false;
}

}  // namespace kiv
