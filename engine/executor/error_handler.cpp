#include "engine/executor/error_handler.h"

#include "engine/core/unit_state.h"
#include "engine/executor/scope.h"
#include "engine/module/callback.h"

namespace kiv {
namespace {

constexpr size_t longest_message = 1023;

// The names of functions. The empty one stands for none.
struct ErrorHandlers {
    String current;
    std::vector<String> earlier;
};

RequestLocal<ErrorHandlers> handlers;

// A window on the active variables. It counts as shared, so a handler that writes to it writes to a copy.
class Context {
public:
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // A handler that kept it must not go on seeing, or be able to change, a function's variables.
    ~Context() {
        if (window_->refcount() > 1) *window_ = window_->copy();
    }

    const ValueRef& value() const { return window_; }

private:
    ValueRef window_ = Value::sharing(active_scope_in_full().table());
};

}  // namespace

bool vorn_has_error_handler() {
    const ErrorHandlers* state = handlers.if_used();
    return state != nullptr && !state->current.empty();
}

// A handler that the handler installs is overwritten. One that ends the script stays uninstalled.
bool vorn_run_error_handler(Level level, const String& message, SourceLocation where) {
    const String name = std::exchange(handlers->current, String());
    const Context context;
    std::array<ValueRef, 5> arguments{level_bit(level), message.substr(0, longest_message), where.file,
                                      where.line, context.value()};
    const bool called = static_cast<bool>(vorn_call_function(name, arguments));
    handlers->current = name;
    return called;
}

String vorn_push_error_handler(String name) {
    String previous = std::exchange(handlers->current, std::move(name));
    if (!previous.empty()) handlers->earlier.push_back(previous);
    return previous;
}

void vorn_pop_error_handler() {
    std::vector<String>& earlier = handlers->earlier;
    handlers->current = earlier.empty() ? String() : earlier.back();
    if (!earlier.empty()) earlier.pop_back();
}

void vorn_clear_error_handlers() {
    if (ErrorHandlers* state = handlers.if_used()) *state = {};
}

}  // namespace kiv
