// Defining constants and functions at run time, and listing what is defined.
#include "engine/builtins/functions.h"
#include "engine/core/unit_state.h"
#include "engine/executor/execution.h"
#include "engine/module/call.h"
#include "engine/module/constants.h"
#include "engine/module/functions.h"
#include "engine/module/modules.h"
#include "engine/value/number_text.h"

namespace kiv {
namespace {

// Goes up with each name tried, and nothing here sets it back.
ProcessLocal<std::uint32_t> lambda_count;

// No script can declare a name that starts with a NUL, and none is listed.
String next_lambda_name() {
    using namespace std::string_view_literals;
    // The literal needs its sv suffix: as a plain C string it would end at the leading NUL. With
    // the count at 0 the name is a NUL followed by "lambda_1".
    return String::concat({"\0lambda_"sv, long_to_text(static_cast<Long>(++*lambda_count))});
}

}  // namespace

void fn_define(Call& call) {
    if (!call.expect_args(2, 3)) return;
    // Without a third argument the constant is case-sensitive.
    const NameCase name_case = call.integer_or(2, 0) != 0 ? NameCase::insensitive : NameCase::sensitive;
    // Arrays and objects are the values that have a table, and both are refused.
    if (call[1].has_table()) return call.fail("Constants may only evaluate to scalar values");
    Value value = call[1].copy();
    call.returns(vorn_register_constant(call.string(0), std::move(value), name_case) == Status::ok);
}

// An integer, not a boolean.
void fn_defined(Call& call) {
    if (call.expect_args(1)) call.returns(vorn_get_constant(call.string(0)) ? 1 : 0);
}

void fn_function_exists(Call& call) {
    if (call.expect_args(1)) call.returns(vorn_find_function(call.string(0)) != nullptr);
}

// Declares the function by evaluating source text under a provisional name, then files the record
// under a fresh lambda name and returns that name. The provisional entry has to be gone at the
// end, or the next call would find the name taken.
void fn_create_function(Call& call) {
    if (!call.expect_args(2)) return;
    const String parameters = call.string(0);
    const String body = call.string(1);
    // Both texts are cut at their first NUL. Parameters "$a" and body "return $a;" become a
    // function with the provisional name, followed by ($a){return $a;}.
    const String source = String::concat(
        {"function ", provisional_function_name, "(", parameters.up_to_nul(), "){", body.up_to_nul(), "}"});

    // A function that has the name already is not ours to remove, and may be running.
    HashTable<FunctionRecord>& functions = vorn_user_functions();
    const bool was_taken = functions.contains(provisional_function_name);
    if (vorn_eval_string(source, vorn_format_location_message("runtime-created function")) != Status::ok) {
        // The source may have declared the function before it failed, so the name is cleared here
        // too.
        if (!was_taken) functions.remove(provisional_function_name);
        return call.returns(false);
    }
    // Null also when the evaluation succeeded without leaving a function of that name.
    const FunctionRecord* made = was_taken ? nullptr : functions.find(provisional_function_name);
    if (made == nullptr) vorn_fatal_error("Unexpected inconsistency in create_function()");

    String name = next_lambda_name();
    while (functions.add(name, *made) == nullptr) name = next_lambda_name();
    // Only now, since `made` points at the entry that this removes.
    functions.remove(provisional_function_name);
    call.returns(std::move(name));
}

void fn_get_defined_functions(Call& call) {
    if (!call.expect_args(0)) return;
    Array internal;
    for (const auto& function : vorn_internal_functions()) internal.append(function.name);
    Array user;
    for (const auto& function : vorn_user_functions()) {
        // Skips the names that next_lambda_name made.
        if (!function.key().view().starts_with('\0')) user.append(function.key());
    }
    Array both;
    both.set("internal", std::move(internal));
    both.set("user", std::move(user));
    call.returns(std::move(both));
}

void fn_get_defined_vars(Call& call) {
    call.returns(vorn_active_symbol_table().copy());
}

void fn_get_defined_constants(Call& call) {
    if (call.expect_args(0)) call.returns(vorn_list_constants());
}

void fn_get_included_files(Call& call) {
    if (call.expect_args(0)) call.returns(vorn_included_files());
}

void fn_get_loaded_extensions(Call& call) {
    if (!call.expect_args(0)) return;
    Array names;
    for (const ModuleEntry* module : vorn_modules()) names.append(module->name);
    call.returns(std::move(names));
}

void fn_extension_loaded(Call& call) {
    if (call.expect_args(1)) call.returns(vorn_find_module(call.string(0)) != nullptr);
}

void fn_get_extension_funcs(Call& call) {
    if (!call.expect_args(1)) return;
    const ModuleEntry* module = vorn_find_module(call.string(0));
    // The result stays unset for an unknown module.
    if (module == nullptr) return;
    Array names;
    for (const FunctionEntry& function : module->functions) names.append(function.name);
    call.returns(std::move(names));
}

}  // namespace kiv
