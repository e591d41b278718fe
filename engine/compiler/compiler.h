// The code generator. There is no syntax tree: the grammar's actions call these operations directly.
//
// One Compiler serves one compilation and owns all that is half built, so that a parse error or a bailout
// leaves nothing behind, and an error handler that runs meanwhile can compile other code.
#pragma once

#include <optional>

#include "engine/compiler/code_builder.h"
#include "engine/compiler/compile_log.h"

namespace kiv {

class Compiler {
public:
    // The log, when there is one, learns what the code depends on outside itself.
    Compiler(const SourceLocation& location, CompileLog* log)
        : location_(location), code_(location), log_(log) {}

    // Ends the code with a return of `result`.
    std::shared_ptr<OpArray> finish(Value result) &&;

    Operand constant(Value value) { return code_.constant(std::move(value)); }
    Operand name(std::string_view text) { return constant(intern(text)); }
    Label here() const { return code_.here(); }

    // variables.cpp
    //
    // How `$a[1]->b` is fetched depends on its use, which comes later in the text. So its fetches are queued
    // until end_variable_parse, after the code of its indexes and of the right side of an assignment.
    // Variables nest, and each operation concerns the innermost.
    void begin_variable_parse();
    Operand add_variable_fetch(Operand name);
    void add_element_fetch(Operand index);
    void add_property_fetch(Operand name);
    Operand end_variable_parse(FetchMode mode, std::uint32_t argument_number = 0);
    void begin_variable(Operand name);
    void note_globals_use(Operand name);
    void emit_indirect_fetch(Long dollar_signs);
    void emit_global(Operand name);
    void emit_static(std::string_view name, bool has_initial_value);
    Operand emit_isset_or_empty(IssetKind kind);
    void emit_unset();
    Operand emit_assign(Opcode opcode, Operand value);
    void destructure_init();
    void destructure_add_target();
    void destructure_skip_target();
    void destructure_begin_nested();
    void destructure_end_nested();
    void emit_destructure_assign(Operand value);

    // expressions.cpp
    Operand emit_operator(Opcode opcode, Operand op1, Operand op2 = {});
    Operand emit_pre_increment(Opcode opcode, Operand variable);
    Operand emit_cast(Type type, Operand value);
    Label emit_short_circuit_begin(Opcode jump, Operand left);
    Operand emit_short_circuit_end(Label jump, Operand right);
    Label emit_conditional_true(Label test, Operand value);
    Operand emit_conditional_false(Label jump, Operand value);
    Operand emit_silence_begin();
    void emit_silence_end(Operand level);
    Operand emit_exit(Operand status);
    Operand emit_include_or_eval(IncludeKind kind, Operand source);
    void emit_echo(Operand value);
    void emit_free_result(Operand value);
    Operand emit_string_init();
    Operand emit_string_add_text(Operand string, std::string_view text);
    Operand emit_string_add_variable(Operand string);
    void end_heredoc();
    Operand emit_array_init();
    Operand emit_array_init(Operand key, Operand value, Passing passing);
    Operand emit_array_add(Operand array, Operand key, Operand value, Passing passing);

    // The values of defaults are worked out at once. Each is the newest constant, until it is taken.
    void negate_static_scalar();
    void static_array_init();
    void static_array_add(bool has_key);

    // control_flow.cpp
    Label emit_jump_if_false(Operand condition);
    Label emit_if_after_branch(Label test, Label earlier_exits = no_label);
    void emit_if_end(Label first_exit, Label later_exits);
    Label emit_while_condition(Operand condition);
    void emit_while_end(Label start, Label test);
    Label emit_do_while_begin();
    void emit_do_while_end(Label body, Label condition_start, Operand condition);
    Label emit_for_condition(Operand condition);
    void emit_for_before_body(Label condition_start, Label test);
    void emit_for_end(Label test);
    void emit_switch_begin(Operand value);
    Label emit_case_begin(Label fall_through, Operand value);
    Label emit_default_begin(Label fall_through);
    Label emit_case_end(Label skip);
    void emit_switch_end(Label fall_through);
    void emit_break_continue(Opcode opcode, Operand levels);
    Label emit_foreach_begin(Operand array, bool is_variable);
    void emit_foreach_bind(Label step, Operand first_target, Operand second_target);
    void emit_foreach_end(Label step);
    void emit_return(Operand value);
    void emit_return_variable();
    Long declare_begin() const { return ticks_; }
    void declare_setting(std::string_view name);
    void declare_end(Long outer_ticks) { ticks_ = outer_ticks; }
    void emit_ticks();

    // calls.cpp
    void begin_function_call(std::string_view name);
    void begin_dynamic_function_call();
    void begin_class_function_call(std::string_view class_name, Operand function_name);
    void emit_pass_value(Operand value);
    void emit_pass_variable();
    void emit_pass_reference(Operand variable);
    Operand end_function_call();
    Label begin_new_object(Operand class_name);
    Operand end_new_object(Label skip);
    Operand emit_shell_exec(Operand command);

    // declarations.cpp
    void begin_function_declaration(std::string_view name, bool is_method, bool returns_reference);
    void emit_receive_argument(std::string_view name, Passing passing, bool has_default);
    void end_function_declaration(bool is_method);
    void begin_class_declaration(std::string_view name, std::string_view parent_name);
    void declare_property(std::string_view name, bool has_initial_value);
    void end_class_declaration();
    void early_bind();

private:
    // The targets of a list(), each with the indexes that lead to its element.
    struct Destructuring {
        std::vector<std::vector<Long>> target_paths;
        std::vector<Long> path = {0};
    };

    struct OpenSwitch {
        Operand value;
        Label default_case = no_label;
    };

    struct OpenCall {
        std::optional<FunctionRecord> callee;  // when it is known already
        Operand name;                          // of a known callee
        std::uint32_t argument_count = 0;
    };

    String intern(std::string_view text);

    Operand queue_fetch(FetchKind kind, Operand op1, Operand op2);
    Operand scope_of(Operand name);
    void note_deferred_global(std::string_view name);
    void emit_bind_local(Operand name, FetchScope scope);
    void emit_store(Opcode opcode, Operand target, Operand value);

    void emit_call_prepare(CallKind kind, Operand owner, Operand name);
    ArgumentRule begin_argument();
    void emit_send(Opcode opcode, Operand value, ArgumentRule rule);

    void emit_declare(Declaration declaration);

    const SourceLocation& location_;
    CodeBuilder code_;
    std::vector<CodeBuilder> enclosing_code_;
    bool names_deferred_globals_ = false;

    // Equal names share their bytes, so that tables can compare them by address.
    HashTable<bool> names_;

    std::vector<Instruction> queued_fetches_;
    std::vector<size_t> variable_starts_;  // in queued_fetches_
    std::vector<Destructuring> destructurings_;
    std::vector<OpenSwitch> switches_;
    std::vector<OpenCall> calls_;

    size_t last_text_size_ = 0;  // of the newest piece of a string with variables
    Long ticks_ = 0;

    ClassEntry* active_class_ = nullptr;
    String parent_class_name_;

    CompileLog* log_;
    std::optional<size_t> logged_class_;  // the event of the open class

    void log_member(bool is_method, const String& key);
};

}  // namespace kiv
