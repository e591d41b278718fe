// Putting state back when a scope ends, be it by a return or by a bailout.
#pragma once

#include <type_traits>
#include <utility>

namespace kiv {

// Runs an action at the end of the scope. The action must neither report nor run script code.
template <class Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    Action action_;
};

// Gives a variable another value until the end of the scope.
template <class T>
class [[nodiscard]] ScopedChange {
public:
    ScopedChange(T& variable, std::type_identity_t<T> value)
        : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
    ScopedChange(const ScopedChange&) = delete;
    ScopedChange& operator=(const ScopedChange&) = delete;
    ~ScopedChange() { variable_ = std::move(saved_); }

private:
    T& variable_;
    T saved_;
};

}  // namespace kiv
