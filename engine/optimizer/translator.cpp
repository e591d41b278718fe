#include "engine/optimizer/translator.h"

#include "engine/optimizer/kept_steps.h"
#include "engine/optimizer/optimizer.h"

namespace kiv {
namespace {

// Enough for the step and the test of a for loop.
constexpr size_t most_repeated_regions = 4;

constexpr bool never_falls_through(Form form) {
    return form == Form::branch || form == Form::foreach_next || form == Form::each_next ||
           form == Form::return_value;
}

// Code outside any function, a file's or an eval string's, which runs once each time it is included or
// evaluated. Without a loop it runs each instruction once at most, which costs less than translating it: a
// one-line page would spend more on its steps than on its run.
bool runs_once(const OpArray& code) {
    if (!code.function_name.empty() || !code.loops.empty()) return false;
    for (std::uint32_t position = 0; const Instruction& instruction : code.instructions) {
        bool goes_back = false;
        for_each_target(instruction,
                        [&](std::uint32_t target) { goes_back = goes_back || target <= position; });
        if (goes_back) return false;
        ++position;
    }
    return true;
}

}  // namespace

std::shared_ptr<FastCode> vorn_optimize(Routine& routine) {
    OpArray& code = routine.code;
    if (!vorn_optimizes_all_code && runs_once(code)) return nullptr;
    KeptStepsSlot* const slot = code.kept_steps.get();
    if (slot != nullptr && slot->steps != nullptr) {
        if (std::shared_ptr<FastCode> reused = vorn_reuse_kept_steps(*slot->steps, code)) return reused;
    }
    const size_t own_literals = code.literals.size();
    Lookups lookups;
    const Callees callees = simplify(code, lookups);
    auto fast_code = std::make_shared<FastCode>();
    Translator(routine, callees, *fast_code).translate();
    // Steps kept by what an earlier request found give way to those of what this one finds.
    if (slot != nullptr) slot->steps = vorn_keep_steps(code, own_literals, lookups, *fast_code, slot->bytes);
    return fast_code;
}

Translator::Translator(const Routine& routine, const Callees& callees, FastCode& output)
    : routine_(routine),
      code_(routine.code.instructions),
      callees_(callees),
      output_(output),
      regions_(find_regions(routine, callees)),
      region_at_(code_.size()),
      is_in_case_table_(code_.size()),
      borrowed_(routine.code.slot_count) {
    for (std::uint32_t number = 0; const Region& region : regions_) region_at_[region.start] = number++;
}

void Translator::translate() {
    output_.steps.reserve(code_.size());
    first_steps_.reserve(regions_.size());
    for (const Region& region : regions_) {
        first_steps_.push_back(static_cast<std::uint32_t>(output_.steps.size()));
        emit_region(region);
    }
    link();
}

Step& Translator::emit(const Instruction& instruction, StepHandler* handler) {
    return output_.steps.emplace_back(
        Step{.run = handler, .region = region_start_, .instruction = &instruction});
}

Step& Translator::emit_with_operands(const Instruction& instruction, std::uint32_t into) {
    Step& step = emit(instruction);
    step.a = take_source(instruction.op1);
    step.b = take_source(instruction.op2);
    step.into = into;
    return step;
}

Source Translator::take_source(Operand operand) {
    if (operand.kind == OPERAND_UNUSED) return {};
    if (operand.kind == OPERAND_CONSTANT) {
        Source source{.constant = &routine_.code.literal(operand)};
        if (source.constant->is_long()) source.integer = source.constant->as_long();
        return source;
    }
    if (std::optional<Source> source = std::exchange(borrowed_[operand.number], std::nullopt)) return *source;
    return {.offset = Frame::slot_offset(operand),
            .from = operand.kind == OPERAND_TEMPORARY ? From::temporary : From::variable,
            .is_kept = operand.is_kept};
}

std::uint32_t Translator::location_of_local(const Instruction& fetch) const {
    return routine_.location_offset(routine_.local_named_by(fetch));
}

void Translator::emit_region(const Region& region) {
    region_start_ = &code_[region.start];
    region_first_step_ = output_.steps.size();
    members_reached_ = 0;
    for (std::uint32_t position = region.start; position < region.core; ++position) {
        // The argument of an intrinsic is not sent.
        if (code_[position].result.is_slot()) emit_looker(code_[position], position - region.start);
    }
    emit_core(region);
    for (const Source& key : keys_to_release_) emit(code_[region.core], release_operand).a = key;
    keys_to_release_.clear();
}

// A local needs no step: its user reads it, and nothing can change it in between.
void Translator::emit_looker(const Instruction& looker, std::uint32_t position_in_region) {
    Source result{.offset = routine_.register_offset(position_in_region), .from = From::location};
    if (routine_.local_named_by(looker) != no_local) {
        result.offset = location_of_local(looker);
    } else if (looker.opcode == OP_FETCH_CONSTANT) {
        emit_with_operands(looker, result.offset).run = find_constant;
    } else if (looker.result.kind == OPERAND_TEMPORARY) {
        result.from = From::temporary;
        emit_computation(looker, result.offset);
    } else if (is_fetch(looker.opcode) && fetch_kind(looker.opcode) == FetchKind::variable) {
        emit_with_operands(looker, result.offset).run = find_global;
    } else if (reaches(looker.opcode)) {
        const bool key_is_in_slot = looker.op2.is_slot() && !borrowed_[looker.op2.number];
        Step& step = emit_with_operands(looker, result.offset);
        step.run = reach_member_handler(step);
        if (key_is_in_slot) keys_to_release_.push_back(step.b);
        ++members_reached_;
    } else {
        Step& step = emit_with_operands(looker, result.offset);
        step.run = read_member_handler(step);
        nest_in_previous_read(step);
    }
    borrowed_[looker.result.number] = result;
}

// The read of a row and of its element, one step after the other, become one step that does both.
void Translator::nest_in_previous_read(const Step& inner) {
    const size_t position = &inner - output_.steps.data();
    if (position <= region_first_step_) return;
    Step& outer = output_.steps[position - 1];
    if (StepHandler* nested = nested_read_handler(outer, inner)) outer.run = nested;
}

void Translator::emit_computation(const Instruction& looker, std::uint32_t into) {
    const bool is_call = looker.opcode == OP_CALL_FUNCTION;
    Step& step = emit_with_operands(is_call ? code_[position_of(looker) - 1] : looker, into);
    if (is_call) {
        step.run = intrinsic_handler(*callees_[position_of(looker)], step.a);
    } else if (looker.opcode == OP_CAST) {
        step.run = cast_handler(looker.extended_as<Type>(), step.a);
    } else {
        step.run =
            is_arithmetic(looker.opcode) ? arithmetic_handler(step, Into::temporary) : test_into_temporary;
        if (is_arithmetic(looker.opcode)) pair_with_product(Into::temporary);
    }
}

// The newest step is an operator. If the step before it, in the same region, makes a product that it reads,
// that step may do the work of both; and if the one before that makes the other operand, as a product of
// locals, it may do the work of all three.
void Translator::pair_with_product(Into into) {
    const size_t count = output_.steps.size();
    if (count < 2) return;
    const Step& next = output_.steps[count - 1];
    Step& product = output_.steps[count - 2];
    if (product.region != next.region) return;
    StepHandler* pair = pair_handler(product, next, into);
    if (pair == nullptr) return;
    product.run = pair;
    if (count < 3 || output_.steps[count - 3].region != next.region) return;
    Step& first = output_.steps[count - 3];
    if (StepHandler* triple = products_handler(first, product, next, into)) first.run = triple;
}

// The newest step tests and branches. If the three steps before it, in its region, find what it tests from
// two products, the first of them may do the work of all four.
void Translator::test_products() {
    const size_t count = output_.steps.size();
    if (count < 4) return;
    const std::span steps = std::span(output_.steps).last(4);
    if (steps.front().region != steps.back().region) return;
    if (StepHandler* handler = tested_products_handler(steps[0], steps[1], steps[2], steps[3]))
        steps.front().run = handler;
}

// The newest step tests and branches. If the step before it, in its region, makes what it tests from a local
// and an integer literal, that step may make the test as well; if it is the step of an increment that ends
// the region before, it may go on to make the test itself.
void Translator::test_integers() {
    const size_t count = output_.steps.size();
    if (count < 2) return;
    const Step& tester = output_.steps[count - 1];
    Step& before = output_.steps[count - 2];
    StepHandler* handler = before.region == tester.region ? tested_integer_handler(before, tester)
                                                          : increment_and_test_handler(before, tester);
    if (handler != nullptr) before.run = handler;
}

// The newest step returns a temporary. If the step before it makes that temporary, as the last step of its
// own region or as a looker of this one, that step may return it as well.
void Translator::return_operation() {
    const size_t count = output_.steps.size();
    if (count < 2) return;
    Step& operation = output_.steps[count - 2];
    if (StepHandler* handler = returned_arithmetic_handler(operation, output_.steps[count - 1]))
        operation.run = handler;
}

// The newest step tests and branches. If the step before it, in its region, counts what it tests against,
// that step may do the work of both.
void Translator::test_count() {
    const size_t count = output_.steps.size();
    if (count < region_first_step_ + 2) return;
    Step& counting = output_.steps[count - 2];
    if (StepHandler* handler = counted_test_handler(counting, output_.steps[count - 1]))
        counting.run = handler;
}

// The count ends a cycle of jumps.
std::uint32_t Translator::past_jumps(std::uint32_t position) const {
    for (size_t count = 0; count < most_repeated_regions && code_[position].opcode == OP_JUMP; ++count) {
        position = code_[position].op1.number;
    }
    return position;
}

// If the way from the target to a branch is short, that way is repeated here. This puts the test of a loop at
// its bottom.
void Translator::emit_jump(const Instruction& jump) {
    std::array<const Region*, most_repeated_regions> way{};
    std::uint32_t position = jump.op1.number;
    for (size_t length = 0; length < way.size(); ++length) {
        const Region& region = regions_[region_at_[past_jumps(position)]];
        if (region.form == Form::jump || code_[region.core].opcode == OP_SWITCH_CASE) break;
        way[length] = &region;
        if (never_falls_through(region.form)) {
            for (const Region* repeated : std::span(way).first(length + 1)) emit_region(*repeated);
            return;
        }
        // Only a loop is worth more than one region, and only the last instruction has no successor.
        if (jump.op1.number > position_of(jump) || region.end == code_.size()) break;
        position = region.end;
    }
    emit(jump, kiv::jump);
    aim(jump.op1.number, jump.op1.number);
}

void Translator::aim(std::uint32_t if_true, std::uint32_t if_false) {
    links_.push_back({output_.steps.size() - 1, past_jumps(if_true), past_jumps(if_false)});
}

void Translator::link() {
    output_.entries.resize(code_.size());
    for (size_t number = 0; number < regions_.size(); ++number) {
        output_.entries[regions_[number].start] = &output_.steps[first_steps_[number]];
    }
    for (const Link& link : links_) {
        output_.steps[link.step].if_true = output_.entries[link.if_true];
        output_.steps[link.step].if_false = output_.entries[link.if_false];
    }
}

}  // namespace kiv
