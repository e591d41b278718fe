#include "engine/compiler/frozen_code.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <unordered_set>

#include "engine/compiler/binding.h"
#include "engine/compiler/slot_packing.h"

namespace kiv {
namespace {

// Gives up on anything that it could not build again exactly; `failed` then tells.
class Freezer {
public:
    explicit Freezer(FrozenFile& file) : file_(file) {}

    bool failed = false;
    std::uint32_t codes = 0;

    std::uint32_t text(std::string_view bytes) {
        const auto [known, added] = texts_.try_emplace(std::string(bytes), file_.texts.size());
        if (added) {
            file_.texts.emplace_back(bytes);
            file_.bytes += sizeof(std::string) + bytes.size();
        } else {
            file_.repeats_texts = true;
        }
        return known->second;
    }

    FrozenValue value(const Value& value) {
        switch (value.type()) {
            case Type::null: return {};
            case Type::integer:
            case Type::boolean: return {.type = value.type(), .number = value.as_long()};
            case Type::real: return {.type = Type::real, .real = value.as_double()};
            case Type::string:
            case Type::constant: return {.type = value.type(), .index = text(value.as_view())};
            case Type::array:
            case Type::constant_array: return {.type = value.type(), .index = array(value.table())};
            case Type::object:
            case Type::resource: break;
        }
        failed = true;
        return {};
    }

    // Every element of a literal is a box of its own, and the cursor stands at the start.
    std::uint32_t array(const Array& table) {
        if (table.cursor() != table.first()) failed = true;
        FrozenArray frozen{.next_free_key = table.next_free_key()};
        for (const auto& element : table) {
            if (element.value->refcount() != 1 || element.value->is_ref()) failed = true;
            const Key& key = element.key();
            frozen.elements.push_back(
                {.text = key.is_index() ? std::nullopt : std::optional(text(key.view())),
                 .index = key.is_index() ? key.index() : 0,
                 .key_names_constant = element.key_names_constant(),
                 .value = value(*element.value)});
        }
        file_.bytes += sizeof(FrozenArray) + frozen.elements.size() * sizeof(FrozenElement);
        file_.arrays.push_back(std::move(frozen));
        return static_cast<std::uint32_t>(file_.arrays.size() - 1);
    }

    std::unique_ptr<FrozenCode> code(const OpArray& code) {
        if (code.routine) failed = true;
        auto frozen = std::make_unique<FrozenCode>(FrozenCode{
            .instructions = code.instructions,
            .slot_count = code.slot_count,
            .loops = code.loops,
            .first_line = code.first_line,
            .uses_globals = code.uses_globals,
            .names_deferred_globals = code.names_deferred_globals,
            .arg_types = code.arg_types,
            .returns_reference = code.returns_reference,
            .steps_slot = codes++,
        });
        frozen->slot_count = vorn_pack_slots(frozen->instructions, frozen->loops, frozen->slot_count);
        for (const Value& literal : code.literals) frozen->literals.push_back(value(literal));
        for (const Declaration& declaration : code.declarations)
            frozen->declarations.push_back(this->declaration(declaration, true));
        if (code.static_variables) frozen->static_variables = array(*code.static_variables);
        if (!code.function_name.empty()) frozen->function_name = text(code.function_name.view());
        file_.bytes += sizeof(FrozenCode) + code.instructions.size() * sizeof(Instruction) +
                       code.literals.size() * sizeof(FrozenValue) + code.loops.size() * sizeof(LoopEntry);
        return frozen;
    }

    // A user function whose name and parameter rules are those of its code, as the compiler makes them.
    FrozenFunction function(const FunctionRecord& function) {
        const OpArray* code = function.code.get();
        if (function.is_internal() || code == nullptr || function.name != code->function_name.c_str() ||
            function.arg_types.data() != code->arg_types.data() ||
            function.arg_types.size() != code->arg_types.size()) {
            failed = true;
            return {};
        }
        FrozenFunction frozen{.code = this->code(*code)};
        if (function.static_variables) frozen.static_variables = array(*function.static_variables);
        return frozen;
    }

    FrozenDeclaration declaration(const Declaration& declaration, bool with_function) {
        FrozenDeclaration frozen{.name = text(declaration.name.view()),
                                 .missing_parent = text(declaration.missing_parent.view())};
        if (declaration.declared_class != nullptr) {
            const auto known = classes_.find(declaration.declared_class);
            if (known == classes_.end()) {
                failed = true;
            } else {
                frozen.class_number = known->second;
            }
        } else if (with_function) {
            frozen.function = function(declaration.function);
        }
        return frozen;
    }

    // Own members only: the parent's are taken again when the class is made.
    FrozenClass class_of(const CompileLog::ClassBegun& begun) {
        const ClassEntry& entry = *begun.entry;
        FrozenClass frozen{.name = text(entry.name.view()),
                           .parent_name = text(begun.parent_name.view()),
                           .parent_found = begun.parent_found};
        for (const auto& [is_method, key] : begun.members) {
            FrozenMember member{.name = text(key.view())};
            if (is_method) {
                member.method = function(*entry.function_table.find(key));
            } else {
                member.property = value(**entry.default_properties.find(key));
            }
            frozen.members.push_back(std::move(member));
        }
        classes_.emplace(begun.entry, static_cast<std::uint32_t>(file_.classes.size()));
        return frozen;
    }

    FrozenEvent event(const CompileLog::FunctionLookup& lookup) {
        return {.kind = FrozenEvent::Kind::function_lookup,
                .name = text(lookup.name.view()),
                .arg_types = lookup.arg_types};
    }

    FrozenEvent event(const CompileLog::ClassBegun& begun) {
        const auto number = static_cast<std::uint32_t>(file_.classes.size());
        FrozenClass frozen = class_of(begun);
        file_.classes.push_back(std::move(frozen));
        return {.kind = FrozenEvent::Kind::class_begun, .class_number = number};
    }

    FrozenEvent event(const CompileLog::EarlyBinding& binding) {
        return {.kind = FrozenEvent::Kind::early_binding,
                .declaration = declaration(binding.declaration, binding.bound),
                .bound = binding.bound};
    }

private:
    FrozenFile& file_;
    std::unordered_map<std::string, std::uint32_t> texts_;
    std::unordered_map<const ClassEntry*, std::uint32_t> classes_;
};

class Thawer {
public:
    Thawer(const FrozenFile& file, const char* file_name)
        : file_(file), file_name_(file_name), texts_(file.repeats_texts ? file.texts.size() : 0) {}

    // Texts that were one in the compiled code are one again.
    String text(std::uint32_t index) {
        if (texts_.empty()) return String(file_.texts[index]);
        std::optional<String>& thawed = texts_[index];
        if (!thawed) thawed = String(file_.texts[index]);
        return *thawed;
    }

    Value value(const FrozenValue& value) {
        switch (value.type) {
            case Type::integer: return Value(value.number);
            case Type::boolean: return Value::boolean_of_number(value.number);
            case Type::real: return Value(value.real);
            case Type::string: return Value(text(value.index));
            case Type::constant: return Value::constant(text(value.index));
            case Type::array:
            case Type::constant_array: return Value(array(value.index)).retagged(value.type);
            default: return {};
        }
    }

    Array array(std::uint32_t index) {
        const FrozenArray& frozen = file_.arrays[index];
        Array table;
        for (const FrozenElement& element : frozen.elements) {
            const String name = element.text ? text(*element.text) : String();
            const KeyView key = element.text ? KeyView(name) : KeyView(element.index);
            ValueRef& stored = table.add_absent(key, ValueRef(value(element.value)));
            Array::entry_of(stored).set_key_names_constant(element.key_names_constant);
        }
        table.set_next_free_key(frozen.next_free_key);
        table.rewind();
        return table;
    }

    std::shared_ptr<OpArray> code(const FrozenCode& frozen) {
        auto code = std::make_shared<OpArray>();
        code->instructions = frozen.instructions;
        code->slot_count = frozen.slot_count;
        code->slots_packed = true;
        code->literals.reserve(frozen.literals.size());
        for (const FrozenValue& literal : frozen.literals) code->literals.push_back(value(literal));
        code->loops = frozen.loops;
        for (const FrozenDeclaration& declaration : frozen.declarations)
            code->declarations.push_back(this->declaration(declaration));
        code->file_name = file_name_;
        code->first_line = frozen.first_line;
        code->uses_globals = frozen.uses_globals;
        code->names_deferred_globals = frozen.names_deferred_globals;
        if (frozen.static_variables) code->static_variables = ArrayRef(array(*frozen.static_variables));
        if (frozen.function_name) code->function_name = text(*frozen.function_name);
        code->arg_types = frozen.arg_types;
        code->returns_reference = frozen.returns_reference;
        code->kept_steps =
            std::shared_ptr<KeptStepsSlot>(file_.kept_steps, &(*file_.kept_steps)[frozen.steps_slot]);
        return code;
    }

    FunctionRecord function(const FrozenFunction& frozen) {
        std::shared_ptr<OpArray> thawed = code(*frozen.code);
        FunctionRecord function{.name = thawed->function_name.c_str(), .arg_types = thawed->arg_types};
        function.code = std::move(thawed);
        if (frozen.static_variables) function.static_variables = ArrayRef(array(*frozen.static_variables));
        return function;
    }

    Declaration declaration(const FrozenDeclaration& frozen) {
        Declaration declaration{.name = text(frozen.name), .missing_parent = text(frozen.missing_parent)};
        if (frozen.class_number) declaration.declared_class = classes_[*frozen.class_number];
        if (frozen.function) declaration.function = function(*frozen.function);
        return declaration;
    }

    // As the compiler makes a class: the parent's members, the class's own in order, then a constructor.
    void make_class(const FrozenClass& frozen) {
        ClassEntry& entry = vorn_new_class(text(frozen.name));
        classes_.push_back(&entry);
        const String parent_name = text(frozen.parent_name);
        ClassEntry* parent = parent_name.empty() ? nullptr : vorn_find_class(parent_name);
        if (parent != nullptr) vorn_inherit_members(entry, *parent);
        for (const FrozenMember& member : frozen.members) {
            if (member.method) {
                entry.function_table.set(text(member.name), function(*member.method));
            } else {
                entry.default_properties.set(text(member.name), value(member.property));
            }
        }
        vorn_inherit_parent_constructor(entry);
    }

private:
    const FrozenFile& file_;
    const char* file_name_;
    std::vector<std::optional<String>> texts_;  // of a file that repeats its texts
    std::vector<ClassEntry*> classes_;
};

// The request's functions and classes as they were while the file compiled, the file's own bindings
// included.
class Simulation {
public:
    explicit Simulation(const FrozenFile& file) : file_(file) {}

    bool holds(const FrozenEvent& event) {
        switch (event.kind) {
            case FrozenEvent::Kind::function_lookup: return finds_alike(text(event.name), event.arg_types);
            case FrozenEvent::Kind::class_begun: {
                const FrozenClass& frozen = file_.classes[event.class_number];
                const std::string_view parent = text(frozen.parent_name);
                return parent.empty() || has_class(parent) == frozen.parent_found;
            }
            case FrozenEvent::Kind::early_binding: return binds(*event.declaration) == event.bound;
        }
        return false;
    }

private:
    std::string_view text(std::uint32_t index) const { return file_.texts[index]; }

    // Whether looking the function up finds one, if one was found, whose parameters take the same.
    bool finds_alike(std::string_view name, const std::optional<std::vector<Passing>>& found) const {
        if (const auto bound = functions_.find(name); bound != functions_.end())
            return found && *bound->second == *found;
        const FunctionRecord* function = vorn_find_folded_function(name);
        if (function == nullptr) return !found;
        return found && std::ranges::equal(function->arg_types, *found);
    }

    bool has_class(std::string_view name) const {
        return classes_.contains(name) || vorn_find_class(String(name)) != nullptr;
    }

    // Notes what binds, as binding would.
    bool binds(const FrozenDeclaration& declaration) {
        const std::string_view name = text(declaration.name);
        if (declaration.class_number) {
            const std::string_view parent = text(declaration.missing_parent);
            const bool taken = classes_.contains(name) || vorn_class_table().contains(KeyView(name));
            if (taken || (!parent.empty() && !has_class(parent))) return false;
            classes_.insert(name);
            return true;
        }
        if (functions_.contains(name) || vorn_find_folded_function(name) != nullptr) return false;
        if (declaration.function) functions_.emplace(name, &declaration.function->code->arg_types);
        return true;
    }

    const FrozenFile& file_;
    std::unordered_map<std::string_view, const std::vector<Passing>*> functions_;
    std::unordered_set<std::string_view> classes_;
};

}  // namespace

std::optional<FrozenFile> vorn_freeze_code(const OpArray& code, const CompileLog& log) {
    FrozenFile file;
    Freezer freezer(file);
    for (const auto& event : log.events)
        file.events.push_back(std::visit([&](const auto& logged) { return freezer.event(logged); }, event));
    file.code = std::move(*freezer.code(code));
    if (freezer.failed) return std::nullopt;
    file.kept_steps = std::make_shared<std::vector<KeptStepsSlot>>(freezer.codes);
    file.bytes += sizeof(FrozenFile) + file.events.size() * sizeof(FrozenEvent);
    return file;
}

size_t vorn_kept_steps_bytes(const FrozenFile& file) {
    size_t bytes = 0;
    for (const KeptStepsSlot& slot : *file.kept_steps) bytes += slot.bytes;
    return bytes;
}

bool vorn_frozen_code_still_holds(const FrozenFile& file) {
    if (file.events.empty()) return true;
    Simulation simulation(file);
    return std::ranges::all_of(file.events,
                               [&](const FrozenEvent& event) { return simulation.holds(event); });
}

std::shared_ptr<OpArray> vorn_thaw_code(const FrozenFile& file, const char* file_name) {
    Thawer thawer(file, file_name);
    for (const FrozenEvent& event : file.events) {
        if (event.kind == FrozenEvent::Kind::class_begun) thawer.make_class(file.classes[event.class_number]);
        if (event.kind != FrozenEvent::Kind::early_binding || !event.bound) continue;
        [[maybe_unused]] const bool bound = vorn_try_bind_declaration(thawer.declaration(*event.declaration));
        assert(bound);  // vorn_frozen_code_still_holds said so
    }
    return thawer.code(file.code);
}

}  // namespace kiv
