// The arguments of the calling function, as they were passed and whatever became of its parameters.
#include "engine/builtins/functions.h"
#include "engine/executor/execution.h"
#include "engine/module/call.h"

namespace kiv {
namespace {

// Nothing, after a warning, at the top level.
std::optional<std::span<ValueRef>> caller_arguments(const Call& call) {
    const CallerArguments caller = vorn_caller_arguments();
    // Tested before the arguments are looked at, and fatal, so no caller goes on with a covered
    // list.
    if (caller.are_covered) vorn_fatal_error("%s(): Can't be used as a function parameter", call.name());
    if (!caller.arguments) {
        vorn_report_error(Level::warning, "%s():  Called from the global scope - no function context",
                          call.name());
    }
    return caller.arguments;
}

}  // namespace

void fn_func_num_args(Call& call) {
    const auto arguments = caller_arguments(call);
    // The -1 tells the global scope apart from a function that was called with no arguments, which
    // gives 0.
    call.returns(arguments ? static_cast<Long>(arguments->size()) : -1);
}

void fn_func_get_arg(Call& call) {
    // Set first, so that the bare returns below leave false as the result.
    call.returns(false);
    if (call.count() != 1) return;
    const Long index = call.integer(0);
    const auto arguments = caller_arguments(call);
    if (!arguments) return;
    // Indexes count from 0: with two arguments, 0 and 1 pass and 2 fails. The sign is tested
    // before the cast, which would turn -1 into a huge unsigned number.
    if (index < 0 || static_cast<size_t>(index) >= arguments->size()) {
        return call.fail("func_get_arg():  Argument %d not passed to function", index);
    }
    call.returns((*arguments)[index]->copy());
}

void fn_func_get_args(Call& call) {
    const auto arguments = caller_arguments(call);
    if (!arguments) return call.returns(false);
    Array copies;
    for (const ValueRef& argument : *arguments) copies.append(argument->copy());
    call.returns(std::move(copies));
}

}  // namespace kiv
