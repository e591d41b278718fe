/*
 * Cuts a routine's instructions into adjoining regions, working from the last instruction back to
 * the first. The constructor marks each instruction that a jump leads to, and the pattern checks
 * go through these marks so that they do not look back across one. For the instruction that ends
 * the uncut code, a core is chosen by matching opcodes, and the region then grows backwards over
 * the lookers that produce its operands. The next region ends where this one starts, so later code
 * gets first claim on a looker. Nothing is rewritten here: the result is only positions and forms.
 */
#include "engine/optimizer/regions.h"

#include <algorithm>

#include "engine/executor/constant_names.h"
#include "engine/optimizer/handlers.h"

namespace kiv {
namespace {

bool is_member_fetch(const Instruction& instruction) {
    return is_fetch(instruction.opcode) && fetch_kind(instruction.opcode) != FetchKind::variable;
}

// These leave no result that could take the slot of a key that is released after them.
bool can_release_keys(Form form, const Instruction& last) {
    return last.result.is_discarded &&
           (form == Form::assign_member || form == Form::compound_assign || form == Form::increment);
}

// The operands that a region has yet to find the producers of, as it grows towards the start of the code.
class WantedOperands {
public:
    // One that is not required may come from an earlier region instead.
    void add(const Operand& operand, bool is_required) {
        // Constants and unused operands have no producer to look for. A kept operand is not let go
        // of by this use, so its producer is not drawn in on its account.
        if (!operand.is_slot() || operand.is_kept) return;
        wanted_[count_++] = {operand, is_required};
        required_count_ += is_required;
    }

    // Strikes off the operand that the producer supplies. False, with nothing changed, if no
    // wanted operand consumes its result, and the region then cannot grow over that instruction.
    bool take_result_of(const Instruction& producer) {
        Wanted* const end = wanted_.data() + count_;
        Wanted* found = std::find_if(wanted_.data(), end,
                                     [&](const Wanted& one) { return consumes(one.operand, producer); });
        if (found == end) return false;
        // This must read the entry before the last one is moved over it. The order of the entries
        // carries no meaning, so a hole can be filled from the end.
        required_count_ -= found->is_required;
        *found = wanted_[--count_];
        return true;
    }

    // Optional operands may still be outstanding; they are then read from their slots.
    bool is_satisfied() const { return required_count_ == 0; }

private:
    struct Wanted {
        Operand operand;
        bool is_required;
    };

    // Each looker takes one and adds at most two.
    union {
        // A core asks for at most three operands (assign_member does), and with_lookers takes in
        // fewer than register_count lookers, each adding one on balance, so the array cannot
        // overflow. Raise the spare room if a core is made to want more. Entries from count_ on
        // are uninitialised and must not be read.
        std::array<Wanted, Frame::register_count + 4> wanted_;
    };
    size_t count_ = 0;
    size_t required_count_ = 0;

public:
    WantedOperands() {}  // NOLINT(modernize-use-equals-default): the array stays uninitialised
};

// Borrows the routine and the callees, so it must not outlive them.
class RegionFinder {
public:
    RegionFinder(const Routine& routine, const Callees& callees)
        : routine_(routine), code_(routine.code.instructions), callees_(callees), is_target_(code_.size()) {
        // Targets are used directly as indices, so each must lie within the code.
        for (const Instruction& instruction : code_) {
            for_each_target(instruction, [&](std::uint32_t target) { is_target_[target] = true; });
        }
    }

    // Each region starts at or before the instruction it was asked to end with, so `end` shrinks
    // every time and the regions leave no gaps. If the region ending at 9 starts at 6, the next
    // core is sought at 5.
    std::vector<Region> run() const {
        std::vector<Region> regions;
        regions.reserve(code_.size());
        for (auto end = static_cast<std::uint32_t>(code_.size()); end > 0; end = regions.back().start) {
            regions.push_back(with_lookers(core_ending_at(end - 1)));
        }
        std::ranges::reverse(regions);
        return regions;
    }

private:
    // The instruction before `position`, if control always passes from there to here.
    const Instruction* before(std::uint32_t position) const {
        // The mark belongs to `position` itself: a region may begin at a jump target, but may not
        // run back past one.
        return position == 0 || is_target_[position] ? nullptr : &code_[position - 1];
    }

    // Matches the opcodes, given in code order, against the instructions just before `position`.
    // With position 9 and three opcodes it compares 8, 7 and 6, and fails if 9, 8 or 7 is a jump
    // target.
    bool follows(std::uint32_t position, std::initializer_list<Opcode> opcodes) const {
        for (auto opcode = std::rbegin(opcodes); opcode != std::rend(opcodes); ++opcode, --position) {
            if (before(position) == nullptr || before(position)->opcode != *opcode) return false;
        }
        return true;
    }

    bool fetches_local(const Instruction& instruction) const {
        return is_fetch(instruction.opcode) && routine_.local_named_by(instruction) != no_local;
    }

    bool is_name(Operand operand) const {
        return operand.kind == OPERAND_CONSTANT && routine_.code.literal(operand).is_string();
    }

    bool is_intrinsic(std::uint32_t position) const {
        const Instruction& call = code_[position];
        return call.opcode == OP_CALL_FUNCTION && call.extended_value == 1 &&
               call.result.kind == OPERAND_TEMPORARY && before(position) != nullptr &&
               before(position)->extended_as<ArgumentRule>() == ArgumentRule::by_value &&
               intrinsic_handler(*callees_[position], {}) != nullptr;
    }

    // A call of a script function that exists for good, just after the by-value sending of its last argument.
    bool sends_last_argument(std::uint32_t position) const {
        const Instruction& call = code_[position];
        const FunctionRecord* callee = callees_[position];
        if (call.opcode != OP_CALL_FUNCTION || callee == nullptr || callee->is_internal() ||
            call.extended_value == 0 || before(position) == nullptr)
            return false;
        const Instruction& send = *before(position);
        const bool sends_value = send.opcode == OP_SEND_VALUE || send.opcode == OP_SEND_VARIABLE ||
                                 send.opcode == OP_SEND_CALL_RESULT;
        // The sending's op2 numbers its argument from one, so for a call with two arguments it
        // must be 2.
        return sends_value && send.extended_as<ArgumentRule>() == ArgumentRule::by_value &&
               send.op2.number == call.extended_value;
    }

    // Whether an instruction may be taken into a region ahead of its core. Adding an opcode here
    // lets it run more than once, since a region that falls back is run again from its start.
    bool only_looks(std::uint32_t position) const {
        const Instruction& instruction = code_[position];
        const Opcode opcode = instruction.opcode;
        // Without a key, as in `$a[]`, there is no existing member to look at.
        if (is_member_fetch(instruction)) return instruction.op2.is_used();
        if (is_fetch(opcode)) {
            return fetches_local(instruction) ||
                   (is_name(instruction.op1) && instruction.op2.as<FetchScope>() == FETCH_GLOBAL);
        }
        // The empty source only serves to ask whether this cast has a handler at all.
        if (opcode == OP_CAST) return cast_handler(instruction.extended_as<Type>(), {}) != nullptr;
        return is_arithmetic(opcode) || is_test(opcode) || opcode == OP_BOOL || opcode == OP_BOOL_NOT ||
               opcode == OP_FETCH_CONSTANT || opcode == OP_FETCH_ELEMENT_OF_TEMP || is_intrinsic(position);
    }

    // `list($key, $value) = each($array)` as the condition of a loop, with locals for targets.
    std::optional<std::uint32_t> start_of_each(std::uint32_t test) const {
        // The key's three instructions stand nearest to the test and the value's come before them,
        // so index 0 is tried first. With the test at 9, the key takes 6 to 8, the value 3 to 5,
        // the call is at 2 and the sending at 1, which is returned. Either target may be absent,
        // but not both.
        std::uint32_t position = test;
        for (const Long index : {0, 1}) {
            if (!follows(position, {OP_FETCH_ELEMENT_READ, OP_FETCH_WRITE, OP_ASSIGN})) break;
            const Instruction& fetch = code_[position - 3];
            // The pair has to be kept by these reads, because the test still consumes it
            // afterwards.
            const bool has_index = fetch.op1.is_kept && routine_.code.literal(fetch.op2).as_long() == index;
            if (has_index && fetches_local(code_[position - 2])) position -= 3;
        }
        if (position == test || !follows(position, {OP_SEND_REFERENCE, OP_CALL_FUNCTION}))
            return std::nullopt;
        const Instruction& call = code_[position - 1];
        const FunctionRecord* callee = callees_[position - 1];
        const bool is_each =
            callee != nullptr && callee->name == std::string_view("each") && !vorn_is_disabled(*callee);
        // The jump must test what each() itself returned; any other condition is an ordinary
        // branch.
        return is_each && call.extended_value == 1 && consumes(code_[test].op1, call)
                   ? std::optional(position - 2)
                   : std::nullopt;
    }

    Region branch_ending_at(std::uint32_t last) const {
        if (const std::optional<std::uint32_t> start = start_of_each(last))
            return {Form::each_next, 0, *start, last + 1};
        std::uint32_t core = last;
        // Steps back over negations until a test has been taken in. With a comparison at 5, a
        // negation at 6 and the jump at 7, the core starts at 5. Any other producer is left for
        // with_lookers to find, and a jump target ends the search.
        while (!is_test(code_[core].opcode) && before(core) != nullptr &&
               consumes(code_[core].op1, *before(core))) {
            const Opcode opcode = before(core)->opcode;
            if (opcode != OP_BOOL && opcode != OP_BOOL_NOT && !is_test(opcode)) break;
            --core;
        }
        return {Form::branch, 0, core, last + 1};
    }

    Region assignment_ending_at(std::uint32_t last) const {
        const Instruction& assignment = code_[last];
        const Instruction* target = before(last);
        // Without the fetch of its target right before it, the assignment has no location to work
        // on by itself.
        if (target == nullptr || !consumes(assignment.op1, *target)) return {Form::plain, 0, last, last + 1};
        if (is_member_fetch(*target)) {
            return assignment.result.is_discarded ? Region{Form::assign_member, 0, last - 1, last + 1}
                                                  : Region{Form::plain, 0, last, last + 1};
        }
        const Instruction* value = before(last - 1);
        // The operator must come directly before the write fetch of the local, so that all three
        // form one core. Otherwise the core is the assignment alone, and the fetch has to be taken
        // in as a looker.
        const bool stores_result = fetches_local(*target) && value != nullptr &&
                                   consumes(assignment.op2, *value) &&
                                   (is_arithmetic(value->opcode) || value->opcode == OP_CONCAT);
        return stores_result ? Region{Form::assign_result, 0, last - 2, last + 1}
                             : Region{Form::assign, 0, last, last + 1};
    }

    // The length of the core that ends with the release of a foreach pair; 0 unless its targets are locals.
    std::uint32_t foreach_length(std::uint32_t last) const {
        constexpr Opcode take = OP_FETCH_ELEMENT_OF_TEMP;
        // Four opcodes and the release make 5; with a key, seven and the release make 8. The
        // second pattern has two write fetches, two takes and two assignments in a row.
        if (follows(last, {OP_FOREACH_NEXT, OP_FETCH_WRITE, take, OP_ASSIGN}))
            return fetches_local(code_[last - 3]) ? 5 : 0;
        const bool has_key = follows(
            last, {OP_FOREACH_NEXT, OP_FETCH_WRITE, OP_FETCH_WRITE, take, take, OP_ASSIGN, OP_ASSIGN});
        return has_key && fetches_local(code_[last - 6]) && fetches_local(code_[last - 5]) ? 8 : 0;
    }

    bool binds_outer_variable(std::uint32_t last) const {
        // The first instruction fetches the outer variable by a constant name, the second the
        // local, and the third binds them. A result that is used rules the form out.
        return follows(last, {OP_FETCH_WRITE, OP_FETCH_WRITE}) && code_[last].result.is_discarded &&
               consumes(code_[last].op2, code_[last - 2]) && fetches_local(code_[last - 1]) &&
               is_name(code_[last - 2].op1) && code_[last - 2].op2.as<FetchScope>() != FETCH_LOCAL;
    }

    Region core_ending_at(std::uint32_t last) const {
        const Instruction& instruction = code_[last];
        const auto ending_here = [&](Form form, std::uint32_t length) {
            // The 0 stands in for `start`, which with_lookers fills in.
            return Region{form, 0, last + 1 - length, last + 1};
        };
        // Patterns of several instructions are tried before form_of_one, which sees a single
        // instruction and would split them.
        if (is_branch(instruction.opcode)) return branch_ending_at(last);
        if (instruction.opcode == OP_ASSIGN) return assignment_ending_at(last);
        if (instruction.opcode == OP_ASSIGN_REF && binds_outer_variable(last))
            return ending_here(Form::bind_outer, 3);
        if (instruction.opcode == OP_FREE_TEMP && foreach_length(last) != 0)
            return ending_here(Form::foreach_next, foreach_length(last));
        if (instruction.opcode == OP_CALL_PREPARE &&
            instruction.extended_as<CallKind>() == CallKind::constructor && is_name(code_[last - 2].op1)) {
            return ending_here(Form::new_object, 3);
        }
        if (is_intrinsic(last)) return ending_here(Form::compute, 2);
        if (sends_last_argument(last)) return ending_here(Form::send_and_call, 2);
        return ending_here(form_of_one(last), 1);
    }

    Form form_of_one(std::uint32_t position) const {
        const Instruction& instruction = code_[position];
        const Opcode opcode = instruction.opcode;
        const auto only_if = [](bool condition, Form form) { return condition ? form : Form::plain; };
        // What a function returned by reference may hold the target's own box, which the plain handler lets
        // go of only once its result holds that box as well.
        if (opcode >= OP_ADD_ASSIGN && opcode <= OP_BIT_XOR_ASSIGN) {
            return only_if(instruction.op2.kind != OPERAND_VARIABLE || instruction.result.is_discarded,
                           Form::compound_assign);
        }
        if (opcode >= OP_PRE_INCREMENT && opcode <= OP_POST_DECREMENT) return Form::increment;
        // A looker gets here when no later region took it in. It then becomes a core of its own
        // that leaves its result in a slot, if can_leave_result allows that.
        if (only_looks(position)) return can_leave_result(instruction) ? Form::compute : Form::plain;
        switch (opcode) {
            case OP_JUMP: return Form::jump;
            case OP_UNSET_ELEMENT: return Form::unset_member;
            case OP_CONCAT: return Form::concat;
            case OP_STRING_INIT: return Form::string_init;
            case OP_STRING_ADD_TEXT:
            case OP_STRING_ADD_VALUE: return Form::string_add;
            case OP_ECHO: return Form::echo;
            case OP_COPY_TO_TEMP: return Form::copy;
            case OP_ARRAY_INIT:
            case OP_ARRAY_ADD_ELEMENT: return only_if(instruction.extended_value == 0, Form::array_element);
            case OP_FOREACH_START: return only_if(instruction.extended_value != 0, Form::foreach_start);
            case OP_SWITCH_FREE: return only_if(instruction.op1.kind == OPERAND_VARIABLE, Form::release_loop);
            case OP_CALL_PREPARE: return only_if(is_name(instruction.op2), Form::prepare_call);
            case OP_SEND_VALUE:
            case OP_SEND_VARIABLE:
            case OP_SEND_CALL_RESULT:
                return only_if(instruction.extended_as<ArgumentRule>() != ArgumentRule::by_reference,
                               Form::send);
            case OP_SEND_REFERENCE: return Form::send_reference;
            // A callee that is not known beforehand is left to the plain handler.
            case OP_CALL_FUNCTION: return only_if(callees_[position] != nullptr, Form::call);
            case OP_CALL_PREPARED: return Form::call;
            case OP_RECEIVE_ARG_DEFAULT:
                // A default that still has to be resolved when the code runs stays with the plain
                // handler.
                return only_if(!is_unresolved(routine_.code.literal(instruction.op2)), Form::receive_default);
            case OP_RETURN: return only_if(!routine_.code.returns_reference, Form::return_value);
            default: return Form::plain;
        }
    }

    // Only a plain handler makes the Variable of a fetch that may be written.
    bool can_leave_result(const Instruction& looker) const {
        // With no result to leave, a compute region would have no purpose.
        if (looker.result.is_discarded) return false;
        if (!is_fetch(looker.opcode)) return true;
        return fetch_mode(looker.opcode) == FetchMode::read &&
               (is_member_fetch(looker) || fetches_local(looker));
    }

    // A core works on a location only if it finds that itself. Its other operands may be in slots.
    void want_operands_of_core(const Region& region, WantedOperands& wanted) const {
        // For a core of several instructions this is its first one, whose operands come from
        // outside the core.
        const Instruction& first = code_[region.core];
        switch (region.form) {
            case Form::plain:
            case Form::bind_outer:
            case Form::foreach_next:
            case Form::release_loop: return;
            // The result operand is an input here: the location that the argument is stored in.
            case Form::receive_default: return wanted.add(first.result, true);
            // The assigned value belongs to the core's second instruction, so it is added
            // separately. It may come from a slot.
            case Form::assign_member: wanted.add(code_[region.core + 1].op2, false); [[fallthrough]];
            case Form::assign:
            case Form::compound_assign:
            case Form::increment:
            case Form::unset_member:
            case Form::foreach_start:
            case Form::each_next:
            case Form::prepare_call:
            case Form::send_reference: wanted.add(first.op1, true); break;
            default: wanted.add(first.op1, false);
        }
        wanted.add(first.op2, false);
    }

    // A looker cannot consume an operand that is in a slot, since the region could not be run again. So the
    // region takes in as many instructions as leave no such operand, except for keys that it releases last.
    Region with_lookers(Region region) const {
        WantedOperands wanted;
        want_operands_of_core(region, wanted);
        const bool releases_keys = can_release_keys(region.form, code_[region.end - 1]);

        // The earliest position so far at which the region could begin. Growth goes on past it for
        // optional operands, and an attempt that fails falls back to it.
        std::optional<std::uint32_t> start;
        for (std::uint32_t position = region.core;;) {
            // Say an echo at 5 prints an element fetched at 4, whose key and array are local
            // fetches at 3 and 2. Position 5 already satisfies it, as its operand is optional; 4
            // and 3 do not, since the fetch at 4 needs both of its operands; 2 does, so the region
            // starts there. If a plain call at 2 made the array, the start would stay at 5.
            if (wanted.is_satisfied()) start = position;
            // The next looker may span two instructions, a sending and an intrinsic call, hence
            // the 2.
            if (region.core - position + 2 > Frame::register_count || before(position) == nullptr) break;
            --position;
            if (!wanted.take_result_of(code_[position]) || !only_looks(position)) break;
            if (code_[position].opcode == OP_CALL_FUNCTION) --position;  // to the sending of its argument
            const Instruction& looker = code_[position];
            wanted.add(looker.op1, true);
            // A key that a call gave may be a reference, which the plain fetch lets go of before it reads on.
            wanted.add(looker.op2,
                       !(releases_keys && reaches(looker.opcode)) || looker.op2.kind == OPERAND_VARIABLE);
        }
        // A required operand has no usable producer. Only the last instruction becomes plain, and
        // the rest of the core is cut afresh: a core from 7 to 9 gives a plain region at 9, and
        // the next one ends at 8.
        if (!start) return {Form::plain, region.end - 1, region.end - 1, region.end};
        region.start = *start;
        return region;
    }

    const Routine& routine_;
    const std::vector<Instruction>& code_;
    const Callees& callees_;
    // Declared after code_, because its initialiser takes its size from there.
    std::vector<char> is_target_;
};

}  // namespace

// The callees are indexed by instruction position, so there must be an entry for every
// instruction. Empty code gives no regions.
std::vector<Region> find_regions(const Routine& routine, const Callees& callees) {
    return RegionFinder(routine, callees).run();
}

}  // namespace kiv
