// Compiling the declarations of functions and classes.
#include "engine/compiler/binding.h"
#include "engine/compiler/compiler.h"

namespace kiv {
namespace {

FunctionRecord function_record(std::shared_ptr<OpArray> code) {
    std::vector<Passing>& rules = code->arg_types;
    if (std::ranges::find(rules, Passing::by_reference) == rules.end()) rules.clear();
    ArrayRef static_variables = std::move(code->static_variables);
    return {.name = code->function_name.c_str(),
            .arg_types = rules,
            .code = std::move(code),
            .static_variables = std::move(static_variables)};
}

}  // namespace

void Compiler::emit_declare(Declaration declaration) {
    std::vector<Declaration>& declarations = code_.op_array().declarations;
    code_.emit(OP_DECLARE, Operand::immediate(declarations.size()));
    declarations.push_back(std::move(declaration));
}

void Compiler::begin_function_declaration(std::string_view name, bool is_method, bool returns_reference) {
    const String key = vorn_lowercase_bytes(intern(name));
    if (!is_method) emit_declare({.name = key});
    enclosing_code_.push_back(std::exchange(code_, CodeBuilder(location_)));
    code_.op_array().function_name = key;
    code_.op_array().returns_reference = returns_reference;
}

void Compiler::emit_receive_argument(std::string_view name, Passing passing, bool has_default) {
    const Operand default_value = has_default ? code_.newest_constant() : Operand{};
    std::vector<Passing>& rules = code_.op_array().arg_types;
    rules.push_back(passing);
    begin_variable(constant(intern(name)));
    const Operand parameter = end_variable_parse(FetchMode::write);
    const Opcode opcode = has_default ? OP_RECEIVE_ARG_DEFAULT : OP_RECEIVE_ARG;
    code_.emit(opcode, Operand::immediate(rules.size()), default_value).result = parameter;
}

void Compiler::end_function_declaration(bool is_method) {
    emit_return(constant({}));
    FunctionRecord function =
        function_record(std::exchange(code_, std::move(enclosing_code_.back())).finish());
    enclosing_code_.pop_back();
    if (is_method) {
        const String key = function.code->function_name;
        log_member(true, key);
        active_class_->function_table.set(key, std::move(function));
    } else {
        code_.op_array().declarations.back().function = std::move(function);
    }
}

void Compiler::log_member(bool is_method, const String& key) {
    if (logged_class_)
        std::get<CompileLog::ClassBegun>(log_->events[*logged_class_]).members.emplace_back(is_method, key);
}

// A parent that is known already passes on its members now, so that they stand before the class's own.
void Compiler::begin_class_declaration(std::string_view name, std::string_view parent_name) {
    if (active_class_ != nullptr) vorn_compile_error("Class declarations may not be nested");
    active_class_ = &vorn_new_class(vorn_lowercase_bytes(name));
    parent_class_name_ = vorn_lowercase_bytes(parent_name);
    ClassEntry* parent = parent_name.empty() ? nullptr : vorn_find_class(parent_class_name_);
    if (parent != nullptr) vorn_inherit_members(*active_class_, *parent);
    if (log_ != nullptr) {
        logged_class_ = log_->events.size();
        log_->events.emplace_back(
            CompileLog::ClassBegun{active_class_, parent_class_name_, parent != nullptr, {}});
    }
    emit_declare({.name = active_class_->name,
                  .declared_class = active_class_,
                  .missing_parent = parent == nullptr ? parent_class_name_ : String()});
}

void Compiler::declare_property(std::string_view name, bool has_initial_value) {
    const String key = intern(name);
    log_member(false, key);
    active_class_->default_properties.set(key, has_initial_value ? code_.take_constant() : Value());
}

void Compiler::end_class_declaration() {
    vorn_inherit_parent_constructor(*active_class_);
    active_class_ = nullptr;
    parent_class_name_ = {};
    logged_class_.reset();
}

// The OP_DECLARE is the last instruction: no ticks are in force at the top level. It stays if binding fails,
// to try again or to report.
void Compiler::early_bind() {
    OpArray& code = code_.op_array();
    const bool bound = vorn_try_bind_declaration(code.declarations.back());
    if (log_ != nullptr) log_->events.emplace_back(CompileLog::EarlyBinding{code.declarations.back(), bound});
    if (!bound) return;
    code.declarations.pop_back();
    code.instructions.pop_back();
}

}  // namespace kiv
