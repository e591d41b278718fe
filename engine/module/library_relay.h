// Calls of C libraries that call back into us: expat's handlers, an image library's error handler, a database
// client's notice processor, a writer's output function.
//
// A bailout must never unwind through a library's frames, a report must not run the script's error handler in
// the middle of the library's work, and a handler must not free the object the library works on. So a module
// makes each such call through a relay, which holds the object until the library has returned:
//
//     const bool parsed = relay.call(parser, [&] { return XML_Parse(...) == XML_STATUS_OK; });
//
// and each callback does its work in one of two kinds of step:
//
//     relay.run([&] { ... });   // script code, such as a handler: its reports are made at once
//     relay.note([&] { ... });  // the library's news: its reports wait until the library has returned
//
// A step returns false once one has bailed out, and the steps after it are skipped; the callback then asks
// the library to stop, if it can. When the library returns, `call` makes the reports that waited, in the
// order in which they were raised, and then resumes the bailout. A `run` step makes them before its script
// code, which keeps them in order with the script's output. So the script's error handler runs only where
// script code may, and nothing raised before a bailout is lost.
//
// A callback whose library gives it no context (a global error handler) finds the relay as `innermost()`.
// Calls may nest: a handler may call the library again, through this relay or another.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/core/held_reports.h"
#include "engine/core/scope_guard.h"

namespace kiv {

class LibraryRelay {
public:
    // The innermost call under way, outside any `run` step; null if there is none.
    static LibraryRelay* innermost() { return innermost_; }

    // `held` owns the object, usually as its Resource, until the library has returned. What the module does
    // around the library inside `library` may report and bail out as well.
    template <class Held, class Library>
    auto call([[maybe_unused]] Held held,  // NOLINT(performance-unnecessary-value-param): kept alive
              Library&& library) -> std::invoke_result_t<Library&> {
        using Result = std::invoke_result_t<Library&>;
        std::vector<HeldReport> waiting;
        if constexpr (std::is_void_v<Result>) {
            within(waiting, library);
            finish(waiting);
        } else {
            std::optional<Result> result;
            within(waiting, [&] { result.emplace(library()); });
            finish(waiting);
            return std::move(*result);  // there is one, or `finish` has bailed out
        }
    }

    template <class Step>
    bool run(Step&& step) {
        return guarded([&] {
            const ScopedChange direct(held_reports, nullptr);
            const ScopedChange outside(innermost_, nullptr);
            if (waiting_ != nullptr) release(*waiting_);
            std::forward<Step>(step)();
        });
    }

    template <class Step>
    bool note(Step&& step) {
        return guarded(std::forward<Step>(step));
    }

private:
    template <class Library>
    void within(std::vector<HeldReport>& waiting, Library&& library) {
        const ScopedChange holding(held_reports, &waiting);
        const ScopedChange listing(waiting_, &waiting);
        const ScopedChange inner(innermost_, this);
        if (!vorn_guard(std::forward<Library>(library))) bailed_out_ = true;
    }

    // The flag is read after the step, as a step nested in it (a callback during the library) may set it.
    template <class Step>
    bool guarded(Step&& step) {
        if (bailed_out_) return false;
        if (!vorn_guard(std::forward<Step>(step))) bailed_out_ = true;
        return !bailed_out_;
    }

    // The bailout is taken first, so that one from a report leaves the relay ready for another call.
    void finish(std::vector<HeldReport>& waiting) {
        const bool caught = std::exchange(bailed_out_, false);
        release(waiting);
        if (caught) vorn_bailout();
    }

    static void release(std::vector<HeldReport>& waiting) {
        for (const HeldReport& report : std::exchange(waiting, {})) vorn_release_report(report);
    }

    static inline constinit LibraryRelay* innermost_ = nullptr;
    bool bailed_out_ = false;
    std::vector<HeldReport>* waiting_ = nullptr;
};

}  // namespace kiv
