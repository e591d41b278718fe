// The steps for the core of each form of region.
#include <algorithm>

#include "engine/optimizer/translator.h"
#include "engine/value/conversions.h"

namespace kiv {
namespace {

// Room in a new string for the pieces that will be appended to it.
constexpr std::uint32_t room_for_pieces = 40;

constexpr size_t fewest_cases_for_a_table = 2;

std::uint32_t result_offset(const Instruction& instruction) {
    return instruction.result.is_discarded ? 0 : Frame::slot_offset(instruction.result);
}

// So far at most, in instructions, a result is looked for after its call, which keeps translating linear.
constexpr size_t farthest_reader = 64;

// Their steps read their operands through a Reader, and make nothing that shares a box.
bool only_reads(Opcode opcode) {
    return is_arithmetic(opcode) || is_comparison(opcode) || opcode == OP_BOOL || opcode == OP_BOOL_NOT ||
           opcode == OP_JUMP_IF_FALSE || opcode == OP_JUMP_IF_TRUE || opcode == OP_ECHO;
}

}  // namespace

void Translator::emit_core(const Region& region) {
    const std::span core = std::span(code_).subspan(region.core, region.end - region.core);
    const Instruction& first = core.front();
    const Instruction& last = core.back();
    const auto emit_simple = [&](auto handler_for) {
        Step& step = emit_with_operands(first, result_offset(first));
        step.run = handler_for(step);
    };

    switch (region.form) {
        case Form::plain: emit(first, run_plain); break;
        case Form::compute: emit_compute(last); break;
        case Form::branch: emit_branch(core); break;
        case Form::jump: emit_jump(first); break;
        case Form::assign:
        case Form::assign_result:
        case Form::compound_assign:
        case Form::increment: emit_update(region); break;
        case Form::assign_member: emit_assign_member(first, last); break;
        case Form::bind_outer:
            emit_with_operands(first, location_of_local(core[1])).run = bind_outer_variable;
            break;
        case Form::unset_member: emit_with_operands(first).run = unset_member; break;
        case Form::concat:
            emit_operator(first, take_source(first.op1), Into::temporary, result_offset(first));
            break;
        case Form::string_init:
            emit_simple([](Step& step) {
                step.number = room_for_pieces;
                return begin_string;
            });
            break;
        case Form::string_add:
            emit_simple([](Step& step) { return append_handler(step.b, Into::temporary); });
            break;
        case Form::echo: emit_simple([](Step& step) { return echo_handler(step.a); }); break;
        case Form::copy:
            if (!is_returned(first) && computes_copy(first)) {
                assign_copy_at_once(first);
                break;
            }
            emit_simple([&](Step& step) {
                return is_returned(first) ? return_copy_handler(step.a, routine_) : copy_handler(step.a);
            });
            break;
        case Form::array_element:
            emit_simple([&](Step& step) {
                std::swap(step.a, step.b);
                return first.op1.is_used() ? add_element_handler(step.b) : begin_array;
            });
            break;
        case Form::foreach_start: emit_with_operands(first, result_offset(first)).run = start_foreach; break;
        case Form::foreach_next:
        case Form::each_next: emit_iteration(region); break;
        case Form::release_loop: emit_with_operands(first).run = release_loop; break;
        case Form::prepare_call: emit_prepare_call(first); break;
        case Form::new_object:
            emit_with_operands(first, result_offset(first)).run = new_object;
            aim(core[1].op2.number, core[1].op2.number);
            break;
        case Form::send:
            emit_simple([&](Step& step) {
                step.number = first.op2.number;
                return send_handler(
                    step, code_[region.end].extended_value == step.number ? callees_[region.end] : nullptr);
            });
            break;
        case Form::send_reference: emit_with_operands(first).run = send_reference; break;
        case Form::call:
            emit_simple([&](Step& step) {
                step.function = callees_[region.core];
                step.number = first.extended_value;
                return call_handler(step, takes_value(region));
            });
            break;
        case Form::send_and_call:
            emit_simple([&](Step& step) {
                step.instruction = &last;
                step.function = callees_[region.core + 1];
                step.number = last.extended_value;
                step.into = result_offset(last);
                return send_and_call_handler(step.a, takes_value(region));
            });
            break;
        case Form::receive_default: {
            Step& step = emit_with_operands(first, take_location(first.result));
            step.number = first.op1.number;
            step.run = receive_default;
            break;
        }
        case Form::return_value:
            emit_simple([&](Step& step) { return return_handler(step.a, routine_); });
            return_operation();
            break;
    }
}

// Whether the result of the call that ends the region is read by a step that only reads it, and that is the
// first step of its own region: then that step alone can fall back while the result waits, and it puts the
// result back into a Variable before the plain instructions look for one (see Slot::box_if_handed). Between
// the call and that step nothing else reads the slot.
bool Translator::takes_value(const Region& call_region) const {
    const Instruction& call = code_[call_region.end - 1];
    if (call.result.kind != OPERAND_VARIABLE || call.result.is_discarded) return false;
    // A kept operand is read again, as the subject of a switch is.
    const auto is_result = [&](Operand operand) {
        return operand.kind == call.result.kind && operand.number == call.result.number;
    };
    const auto end = code_.begin() + std::min<size_t>(code_.size(), call_region.end + farthest_reader);
    const auto reader = std::find_if(code_.begin() + call_region.end, end, [&](const Instruction& one) {
        return is_result(one.op1) || is_result(one.op2);
    });
    if (reader == end || !only_reads(reader->opcode) ||
        !(consumes(reader->op1, call) || consumes(reader->op2, call)) || reader->op1.is_kept ||
        reader->op2.is_kept)
        return false;
    const auto position = static_cast<std::uint32_t>(reader - code_.begin());
    const Region& region = *std::prev(std::ranges::upper_bound(regions_, position, {}, &Region::start));
    const bool has_own_step =
        position < region.core
            ? reader->result.kind == OPERAND_TEMPORARY
            : position == region.core && (region.form == Form::compute || region.form == Form::branch ||
                                          region.form == Form::echo || region.form == Form::assign_result);
    const bool is_first_step =
        std::all_of(code_.begin() + region.start, reader,
                    [&](const Instruction& looker) { return routine_.local_named_by(looker) != no_local; });
    return has_own_step && is_first_step;
}

// Whether the result of the copy is returned at once, or after jumps.
bool Translator::is_returned(const Instruction& copy) const {
    if (position_of(copy) + 1 == code_.size()) return false;
    const Instruction& next = code_[past_jumps(position_of(copy) + 1)];
    return next.opcode == OP_RETURN && !routine_.code.returns_reference && consumes(next.op1, copy);
}

// A copy of a temporary into another, as each branch of `c ? x : y` makes, moves it. So when the newest step
// of the region has just computed that temporary, it may as well put its result where the copy would, and the
// copy has no step. The temporary is read by the copy alone, and a step that falls back has put nothing
// there.
bool Translator::computes_copy(const Instruction& copy) {
    if (copy.op1.kind != OPERAND_TEMPORARY || copy.op1.is_kept || copy.result.is_discarded ||
        !borrowed_[copy.op1.number] || output_.steps.empty())
        return false;
    const Source source = *borrowed_[copy.op1.number];
    Step& computation = output_.steps.back();
    if (source.from != From::temporary || computation.region != region_start_ ||
        computation.into != source.offset)
        return false;
    take_source(copy.op1);
    computation.into = result_offset(copy);
    return true;
}

// A copy that goes on, straight or by jumps, to a region that assigns it to a local and nothing more, as in
// `$n = $c ? $n >> 1 : 3 * $n + 1`, is the last use of its temporary. An operator that computes the copy may
// then assign its result to the local, as an operator does in `$n = $a + $b`, and jump past that region: the
// local is fetched, created or written at the same moment as before, for nothing comes in between. When it
// falls back, the plain handlers fill the temporary and go on to that region, which assigns it as before.
void Translator::assign_copy_at_once(const Instruction& copy) {
    const std::uint32_t next = past_jumps(position_of(copy) + 1);
    const Region& region = regions_[region_at_[next]];
    const Instruction& assignment = code_[region.core];
    Step& computation = output_.steps.back();
    if (region.start != next || region.form != Form::assign || region.core != region.start + 1 ||
        !assignment.result.is_discarded || !consumes(assignment.op2, copy) ||
        routine_.local_named_by(code_[region.start]) == no_local || !keys_to_release_.empty() ||
        !is_arithmetic(computation.instruction->opcode) ||
        computation.instruction->result.kind != OPERAND_TEMPORARY)
        return;
    computation.into = location_of_local(code_[region.start]);
    computation.run = arithmetic_handler(computation, Into::location);
    pair_with_product(Into::location);
    emit(copy, jump);
    aim(region.end, region.end);
}

void Translator::emit_compute(const Instruction& looker) {
    if (looker.opcode == OP_FETCH_CONSTANT) {
        emit_looker(looker, 0);
        Step& step = emit(looker);
        step.a = take_source(looker.result);
        step.into = result_offset(looker);
        step.run = copy_handler(step.a);
        return;
    }
    if (looker.result.kind == OPERAND_TEMPORARY) return emit_computation(looker, result_offset(looker));
    Step& step = emit_with_operands(looker, result_offset(looker));
    const bool is_local = routine_.local_named_by(looker) != no_local;
    if (is_local) step.a = {.offset = location_of_local(looker), .from = From::location};
    step.run = is_local ? lock : lock_member;
}

void Translator::emit_branch(std::span<const Instruction> core) {
    const Instruction& first = core.front();
    const Instruction& jump = core.back();
    if (first.opcode == OP_SWITCH_CASE && !is_in_case_table_[position_of(first)]) emit_case_table(first);

    // Unless the core starts with a test, its step takes the truth of the first operand.
    Step& step = emit_with_operands(first);
    if (!is_test(first.opcode)) step.instruction = &jump;
    step.run = branch_handler(step);
    test_products();
    test_integers();
    test_count();
    const bool is_negated = std::ranges::count(core, OP_BOOL_NOT, &Instruction::opcode) % 2 == 1;
    aim(branch_target(jump, position_of(jump), !is_negated),
        branch_target(jump, position_of(jump), is_negated));
}

// Takes the labels from here on for as long as they are literals of one kind that only equal values match.
void Translator::emit_case_table(const Instruction& first_case) {
    HashTable<std::uint32_t> cases;
    std::optional<Type> type;
    std::uint32_t position = position_of(first_case);
    for (;; position = past_jumps(code_[position + 1].op2.number)) {
        const Instruction& test = code_[position];
        if (test.opcode != OP_SWITCH_CASE || test.op2.kind != OPERAND_CONSTANT || is_in_case_table_[position])
            break;
        if (test.op1.kind != first_case.op1.kind || test.op1.number != first_case.op1.number) break;
        const Value& label = routine_.code.literal(test.op2);
        const bool is_exact =
            label.is_long() || (label.is_string() && vorn_is_numeric_string(label.as_view()).is_null());
        if (!is_exact || label.type() != type.value_or(label.type())) break;
        type = label.type();
        cases.add(label.is_long() ? Key(label.as_long()) : Key(label.as_string()), position + 2);
        is_in_case_table_[position] = true;
    }
    if (cases.size() < fewest_cases_for_a_table) return;

    Step& step = emit(first_case, select_case);
    step.a = take_source(first_case.op1);
    step.number = type == Type::integer ? 1 : 0;
    step.cases = &output_.case_tables.emplace_front(std::move(cases));
    aim(position, position);
}

// `a (operator) op2`
void Translator::emit_operator(const Instruction& instruction, Source a, Into into, std::uint32_t offset) {
    Step& step = emit(instruction);
    step.a = a;
    step.b = take_source(instruction.op2);
    step.into = offset;
    if (instruction.opcode == OP_CONCAT_ASSIGN) {
        step.run = append_handler(step.b, Into::location);
    } else if (instruction.opcode == OP_CONCAT) {
        const Instruction* user = &instruction + 1;
        while (user->opcode == OP_FETCH_READ || user->opcode == OP_FETCH_ELEMENT_READ) ++user;
        if (user->opcode == OP_CONCAT && consumes(user->op1, instruction)) step.number = room_for_pieces;
        step.run = concat_handler(step, into);
    } else {
        step.run = arithmetic_handler(step, into);
        pair_with_product(into);
    }
}

// The forms that change a location, and whose result is what it holds afterwards.
void Translator::emit_update(const Region& region) {
    const Instruction& first = code_[region.core];
    const Instruction& last = code_[region.end - 1];
    const Source target =
        region.form == Form::assign_result
            ? Source{.offset = location_of_local(code_[region.core + 1]), .from = From::location}
            : take_source(first.op1);
    if (region.form == Form::assign_result) {
        emit_operator(first, take_source(first.op1), Into::location, target.offset);
    } else if (region.form == Form::compound_assign) {
        emit_operator(first, target, Into::location, target.offset);
    } else {
        Step& step = emit(first);
        step.b = take_source(first.op2);
        step.into = target.offset;
        step.number = result_offset(first);
        step.run = region.form == Form::assign ? assign_handler(step.b) : increment_handler(first.opcode);
    }
    if (last.result.kind != OPERAND_VARIABLE || last.result.is_discarded) return;
    Step& result = emit(last, lock);
    result.a = target;
    result.into = result_offset(last);
}

void Translator::emit_assign_member(const Instruction& fetch, const Instruction& assignment) {
    Step& step = emit(fetch);
    step.into = take_location(fetch.op1);
    step.a = take_source(fetch.op2);
    step.b = take_source(assignment.op2);
    step.number = members_reached_;
    step.run = store_member_handler(step);
}

void Translator::emit_iteration(const Region& region) {
    const Instruction& first = code_[region.core];
    const Instruction& last = code_[region.end - 1];
    Step& step = emit_with_operands(first);
    if (region.form == Form::foreach_next) {
        const bool has_key = code_[region.core + 2].opcode == OP_FETCH_WRITE;
        step.run = next_of_foreach;
        step.into = location_of_local(code_[region.core + (has_key ? 2 : 1)]);
        step.number = has_key ? location_of_local(code_[region.core + 1]) : 0;
        return aim(region.end, first.op2.number);
    }
    // After the call, each target has the fetch of its element, its own fetch and its assignment.
    step.run = next_of_each;
    for (const Instruction* element = &first + 2; element != &last; element += 3) {
        (routine_.code.literal(element->op2).as_long() == 0 ? step.number : step.into) =
            location_of_local(element[1]);
    }
    aim(branch_target(last, region.end - 1, true), branch_target(last, region.end - 1, false));
}

void Translator::emit_prepare_call(const Instruction& prepare) {
    Step& step = emit_with_operands(prepare);
    switch (prepare.extended_as<CallKind>()) {
        case CallKind::function: step.run = prepare_function; break;
        case CallKind::class_method: step.run = prepare_class_method; break;
        default: step.run = prepare_method;
    }
}

}  // namespace kiv
