#include "engine/optimizer/kept_steps.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ranges>
#include <string>
#include <type_traits>

#include "engine/core/unit_state.h"
#include "engine/executor/routine.h"
#include "engine/module/constants.h"
#include "engine/module/functions.h"
#include "engine/optimizer/handlers.h"

namespace kiv {
namespace {

struct KeptStepsUse {
    std::uint64_t reuses = 0;
};

ProcessLocal<KeptStepsUse> use;

constexpr std::uint32_t no_number = std::numeric_limits<std::uint32_t>::max();

// A literal that simplifying added: the value of a constant, or what an operator of two literals gives.
struct KeptScalar {
    Type type = Type::null;
    Long number = 0;              // of an integer or a boolean
    std::uint64_t real_bits = 0;  // of a real, so that -0.0 and each NaN stay what they are
    std::string text;             // of a string

    bool operator==(const KeptScalar&) const = default;
};

struct KeptFunction {
    std::uint32_t name = 0;     // the literal
    bool found = false;         // one that exists for good
    Handler handler = nullptr;  // of an internal function
    std::vector<Passing> arg_types;

    bool operator==(const KeptFunction&) const = default;
};

struct KeptConstant {
    std::uint32_t name = 0;
    std::uint32_t literal = no_number;  // that its value became

    bool operator==(const KeptConstant&) const = default;
};

struct KeptSource {
    std::uint32_t literal = no_number;  // of a constant
    std::uint32_t offset = 0;           // of anything else
    From from = From::constant;
    bool is_kept = false;

    bool operator==(const KeptSource&) const = default;
};

struct KeptStep {
    StepHandler* run = nullptr;
    KeptSource a;
    KeptSource b;
    std::uint32_t into = 0;
    std::uint32_t number = 0;
    std::uint32_t region = no_number;  // instruction numbers
    std::uint32_t instruction = no_number;
    std::uint32_t if_true = no_number;  // step numbers
    std::uint32_t if_false = no_number;
    std::uint32_t function = no_number;  // the lookup that found it
    std::uint32_t cases = no_number;

    bool operator==(const KeptStep&) const = default;
};

struct KeptCase {
    std::optional<std::string> text;  // of a text label; else an integer
    Long index = 0;
    std::uint32_t target = 0;

    bool operator==(const KeptCase&) const = default;
};

}  // namespace

struct KeptSteps {
    std::uint32_t own_literals = 0;
    std::vector<KeptFunction> functions;
    std::vector<KeptConstant> constants;

    std::vector<Instruction> instructions;  // as simplifying left them
    std::vector<LoopEntry> loops;
    std::vector<KeptScalar> literals;  // that it added after the code's own
    std::vector<KeptStep> steps;
    std::vector<Step> blanks;            // the same steps without their pointers, to be copied at once
    std::vector<std::uint32_t> entries;  // a step number for each instruction
    std::vector<std::vector<KeptCase>> case_tables;

    // The blanks are made from the steps.
    bool operator==(const KeptSteps& other) const {
        return own_literals == other.own_literals && functions == other.functions &&
               constants == other.constants && instructions == other.instructions && loops == other.loops &&
               literals == other.literals && steps == other.steps && entries == other.entries &&
               case_tables == other.case_tables;
    }
};

namespace {

static_assert(std::is_trivially_copyable_v<Step>);

// A step as running finds it when it has not yet run, with none of its pointers.
Step blank_of(const Step& step) {
    Step blank = step;
    blank.a.constant = blank.b.constant = nullptr;
    blank.region = blank.instruction = nullptr;
    blank.if_true = blank.if_false = nullptr;
    blank.function = nullptr;
    blank.object_class = nullptr;
    return blank;
}

std::optional<KeptScalar> kept_scalar(const Value& value) {
    switch (value.type()) {
        case Type::null: return KeptScalar{};
        case Type::boolean:
        case Type::integer: return KeptScalar{.type = value.type(), .number = value.as_long()};
        case Type::real:
            return KeptScalar{.type = Type::real,
                              .real_bits = std::bit_cast<std::uint64_t>(value.as_double())};
        case Type::string: return KeptScalar{.type = Type::string, .text = std::string(value.as_view())};
        default: return std::nullopt;
    }
}

Value value_of(const KeptScalar& scalar) {
    switch (scalar.type) {
        case Type::boolean: return Value::boolean_of_number(scalar.number);
        case Type::integer: return Value(scalar.number);
        case Type::real: return Value(std::bit_cast<double>(scalar.real_bits));
        case Type::string: return Value(String(scalar.text));
        default: return {};
    }
}

bool is_same(const KeptScalar& scalar, const Value& value) {
    if (value.type() != scalar.type) return false;
    switch (scalar.type) {
        case Type::null: return true;
        case Type::boolean:
        case Type::integer: return value.as_long() == scalar.number;
        case Type::real: return std::bit_cast<std::uint64_t>(value.as_double()) == scalar.real_bits;
        case Type::string: return value.as_view() == scalar.text;
        default: return false;
    }
}

// Gives up on a step that points anywhere but into the code, its literals, the steps or the functions found;
// `failed` then tells.
class Keeper {
public:
    Keeper(const OpArray& code, const Lookups& lookups, const FastCode& steps)
        : code_(code), lookups_(lookups), steps_(steps) {
        for (const HashTable<std::uint32_t>& table : steps.case_tables) tables_.push_back(&table);
    }

    bool failed = false;

    KeptFunction function(const Lookups::Function& lookup) const {
        KeptFunction kept{.name = lookup.name, .found = lookup.found != nullptr};
        if (lookup.found == nullptr) return kept;
        kept.handler = lookup.found->handler;
        kept.arg_types.assign(lookup.found->arg_types.begin(), lookup.found->arg_types.end());
        return kept;
    }

    KeptStep step(const Step& step) {
        if (step.other_class != nullptr || step.other_method != nullptr || step.callee != nullptr ||
            step.callee_entry != nullptr)
            failed = true;
        KeptStep kept{.run = step.run,
                      .a = source(step.a),
                      .b = source(step.b),
                      .into = step.into,
                      .number = step.number,
                      .region = number_in(code_.instructions, step.region),
                      .instruction = number_in(code_.instructions, step.instruction),
                      .if_true = number_in(steps_.steps, step.if_true),
                      .if_false = number_in(steps_.steps, step.if_false),
                      .function = function_number(step.function)};
        if (step.run == select_case) {
            kept.cases = case_table_number(step.cases);
        } else if (step.object_class != nullptr) {
            failed = true;
        }
        return kept;
    }

    std::uint32_t entry(const Step* step) { return number_in(steps_.steps, step); }

    std::vector<KeptCase> case_table(const HashTable<std::uint32_t>& table) const {
        std::vector<KeptCase> kept;
        for (const auto& label : table) {
            const Key& key = label.key();
            kept.push_back({.text = key.is_index() ? std::nullopt : std::optional<std::string>(key.view()),
                            .index = key.is_index() ? key.index() : 0,
                            .target = label.value});
        }
        return kept;
    }

private:
    template <class T>
    std::uint32_t number_in(const std::vector<T>& items, const T* item) {
        if (item == nullptr) return no_number;
        const T* const first = items.data();
        if (std::less<>()(item, first) || !std::less<>()(item, first + items.size())) {
            failed = true;
            return no_number;
        }
        return static_cast<std::uint32_t>(item - first);
    }

    KeptSource source(const Source& source) {
        if (source.constant != nullptr)
            return {.literal = number_in(code_.literals, source.constant),
                    .from = source.from,
                    .is_kept = source.is_kept};
        return {.offset = source.offset, .from = source.from, .is_kept = source.is_kept};
    }

    std::uint32_t function_number(const FunctionRecord* function) {
        if (function == nullptr) return no_number;
        const auto found = std::ranges::find(lookups_.functions, function, &Lookups::Function::found);
        if (found == lookups_.functions.end()) {
            failed = true;
            return no_number;
        }
        return static_cast<std::uint32_t>(found - lookups_.functions.begin());
    }

    std::uint32_t case_table_number(const HashTable<std::uint32_t>* table) {
        const auto found = std::ranges::find(tables_, table);
        if (found == tables_.end()) {
            failed = true;
            return no_number;
        }
        return static_cast<std::uint32_t>(found - tables_.begin());
    }

    const OpArray& code_;
    const Lookups& lookups_;
    const FastCode& steps_;
    std::vector<const HashTable<std::uint32_t>*> tables_;
};

std::shared_ptr<KeptSteps> keep(const OpArray& code, size_t own_literals, const Lookups& lookups,
                                const FastCode& steps) {
    Keeper keeper(code, lookups, steps);
    auto kept = std::make_shared<KeptSteps>(KeptSteps{
        .own_literals = static_cast<std::uint32_t>(own_literals),
        .instructions = code.instructions,
        .loops = code.loops,
    });
    for (const Lookups::Function& lookup : lookups.functions)
        kept->functions.push_back(keeper.function(lookup));
    for (const auto& [name, literal] : lookups.constants)
        kept->constants.push_back({.name = name, .literal = literal.value_or(no_number)});
    for (const Value& literal : std::span(code.literals).subspan(own_literals)) {
        std::optional<KeptScalar> scalar = kept_scalar(literal);
        if (!scalar) return nullptr;
        kept->literals.push_back(std::move(*scalar));
    }
    for (const HashTable<std::uint32_t>& table : steps.case_tables)
        kept->case_tables.push_back(keeper.case_table(table));
    for (const Step& step : steps.steps) {
        kept->steps.push_back(keeper.step(step));
        kept->blanks.push_back(blank_of(step));
    }
    for (const Step* entry : steps.entries) kept->entries.push_back(keeper.entry(entry));
    if (keeper.failed) return nullptr;
    return kept;
}

size_t bytes_of(const KeptSteps& kept) {
    size_t bytes = sizeof(KeptSteps) + kept.instructions.size() * sizeof(Instruction) +
                   kept.loops.size() * sizeof(LoopEntry) +
                   kept.steps.size() * (sizeof(KeptStep) + sizeof(Step)) +
                   kept.entries.size() * sizeof(std::uint32_t) + kept.constants.size() * sizeof(KeptConstant);
    for (const KeptFunction& function : kept.functions)
        bytes += sizeof(KeptFunction) + function.arg_types.size();
    for (const KeptScalar& literal : kept.literals) bytes += sizeof(KeptScalar) + literal.text.size();
    for (const std::vector<KeptCase>& table : kept.case_tables) {
        for (const KeptCase& label : table) bytes += sizeof(KeptCase) + (label.text ? label.text->size() : 0);
    }
    return bytes;
}

// The functions that the code's calls find now, in the order of the kept lookups; none when any lookup would
// come out otherwise than it did.
std::optional<std::vector<FunctionRecord*>> find_again(const KeptSteps& kept, const OpArray& code) {
    if (kept.own_literals != code.literals.size()) return std::nullopt;
    std::vector<FunctionRecord*> found;
    found.reserve(kept.functions.size());
    for (const KeptFunction& function : kept.functions) {
        FunctionRecord* record = vorn_find_function(code.literals[function.name].as_string());
        if (record != nullptr && !record->is_permanent()) record = nullptr;
        const bool is_same_function = record == nullptr
                                          ? !function.found
                                          : function.found && record->handler == function.handler &&
                                                std::ranges::equal(record->arg_types, function.arg_types);
        if (!is_same_function) return std::nullopt;
        found.push_back(record);
    }
    for (const KeptConstant& constant : kept.constants) {
        std::optional<Value> value = vorn_get_constant(code.literals[constant.name].as_string());
        if (value && value->is_resource()) value.reset();
        const bool is_same_constant =
            value ? constant.literal != no_number &&
                        is_same(kept.literals[constant.literal - kept.own_literals], *value)
                  : constant.literal == no_number;
        if (!is_same_constant) return std::nullopt;
    }
    return found;
}

HashTable<std::uint32_t> case_table_of(const std::vector<KeptCase>& kept) {
    HashTable<std::uint32_t> table;
    for (const KeptCase& label : kept) {
        if (label.text) {
            table.add(Key(String(*label.text)), label.target);
        } else {
            table.add(Key(label.index), label.target);
        }
    }
    return table;
}

class Reuser {
public:
    Reuser(const KeptSteps& kept, OpArray& code, std::vector<FunctionRecord*> found)
        : kept_(kept), code_(code), found_(std::move(found)) {}

    std::shared_ptr<FastCode> reuse() {
        code_.instructions = kept_.instructions;
        code_.loops = kept_.loops;
        for (const KeptScalar& literal : kept_.literals) code_.literals.push_back(value_of(literal));
        auto fast_code = std::make_shared<FastCode>();
        steps_ = &fast_code->steps;
        // In the list as translating puts them, the newest first.
        for (const std::vector<KeptCase>& table : std::views::reverse(kept_.case_tables))
            tables_.push_back(&fast_code->case_tables.emplace_front(case_table_of(table)));
        std::ranges::reverse(tables_);
        // Steps point ahead to those that are not there yet.
        fast_code->steps = kept_.blanks;
        for (size_t number = 0; number < kept_.steps.size(); ++number)
            aim(fast_code->steps[number], kept_.steps[number]);
        fast_code->entries.reserve(kept_.entries.size());
        for (const std::uint32_t entry : kept_.entries) fast_code->entries.push_back(step_at(entry));
        return fast_code;
    }

private:
    void aim(Step& step, const KeptStep& kept) const {
        if (kept.a.literal != no_number) step.a.constant = &code_.literals[kept.a.literal];
        if (kept.b.literal != no_number) step.b.constant = &code_.literals[kept.b.literal];
        step.region = instruction_at(kept.region);
        step.instruction = instruction_at(kept.instruction);
        step.if_true = step_at(kept.if_true);
        step.if_false = step_at(kept.if_false);
        if (kept.function != no_number) step.function = found_[kept.function];
        if (kept.cases != no_number) step.cases = tables_[kept.cases];
    }

    const Instruction* instruction_at(std::uint32_t number) const {
        return number == no_number ? nullptr : &code_.instructions[number];
    }
    Step* step_at(std::uint32_t number) const {
        return number == no_number ? nullptr : steps_->data() + number;
    }

    const KeptSteps& kept_;
    OpArray& code_;
    const std::vector<FunctionRecord*> found_;
    std::vector<Step>* steps_ = nullptr;
    std::vector<HashTable<std::uint32_t>*> tables_;
};

// What the lookups of kept steps found again, as simplifying gives them.
Lookups lookups_of(const KeptSteps& kept, const std::vector<FunctionRecord*>& found) {
    Lookups lookups;
    for (size_t number = 0; number < found.size(); ++number)
        lookups.functions.push_back({kept.functions[number].name, found[number]});
    for (const KeptConstant& constant : kept.constants) {
        lookups.constants.push_back(
            {constant.name, constant.literal == no_number ? std::nullopt : std::optional(constant.literal)});
    }
    return lookups;
}

[[noreturn]] void stop_check(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// Translates a copy of the code, as it was thawed, afresh; it gets a slot of its own to keep its steps in.
void check_translation(const KeptSteps& kept, const OpArray& code) {
    OpArray copy;
    copy.instructions = code.instructions;
    copy.slot_count = code.slot_count;
    copy.slots_packed = code.slots_packed;
    for (const Value& literal : code.literals) copy.literals.push_back(literal.copy());
    copy.loops = code.loops;
    copy.uses_globals = code.uses_globals;
    copy.function_name = code.function_name;
    copy.returns_reference = code.returns_reference;
    copy.kept_steps = std::make_shared<KeptStepsSlot>();
    const Routine fresh(copy);
    const KeptSteps* const translated = copy.kept_steps->steps.get();
    if (translated == nullptr || *translated != kept)
        stop_check("kept steps differ from those that translating gives");
}

}  // namespace

std::shared_ptr<const KeptSteps> vorn_keep_steps(const OpArray& code, size_t own_literals,
                                                 const Lookups& lookups, const FastCode& steps,
                                                 size_t& bytes) {
    std::shared_ptr<const KeptSteps> kept = keep(code, own_literals, lookups, steps);
    bytes = kept != nullptr ? bytes_of(*kept) : 0;
    return kept;
}

std::shared_ptr<FastCode> vorn_reuse_kept_steps(const KeptSteps& kept, OpArray& code) {
    std::optional<std::vector<FunctionRecord*>> found = find_again(kept, code);
    if (!found) return nullptr;
    ++use->reuses;
    if (vorn_checks_kept_steps) check_translation(kept, code);
    Lookups lookups;
    if (vorn_checks_kept_steps) lookups = lookups_of(kept, *found);
    std::shared_ptr<FastCode> steps = Reuser(kept, code, std::move(*found)).reuse();
    if (vorn_checks_kept_steps) {
        const std::shared_ptr<const KeptSteps> again = keep(code, kept.own_literals, lookups, *steps);
        if (again == nullptr || *again != kept) stop_check("kept steps come back other than they were kept");
    }
    return steps;
}

std::uint64_t vorn_kept_steps_reuses() {
    return use->reuses;
}

}  // namespace kiv
