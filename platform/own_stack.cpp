#include "platform/own_stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

#include "platform/reserved_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KIV_ANNOUNCES_STACK_SWITCHES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define KIV_ANNOUNCES_STACK_SWITCHES 1
#endif
#endif

namespace kiv {
namespace {

// What the step's first frame needs from the caller, and what the caller learns back.
struct StackSwitch {
    const std::function<void(std::uintptr_t)>* step;
    std::uintptr_t lowest;
    ucontext_t caller;
    ucontext_t callee;
    std::exception_ptr failure;
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
};

// makecontext passes only ints, so the entry takes its work from here before anything else runs.
constinit StackSwitch* starting = nullptr;

// The sanitizer must be told when code leaves one stack for another, or it takes the new one for an
// overflow of the old.
void announce_switch([[maybe_unused]] void** kept, [[maybe_unused]] const void* bottom,
                     [[maybe_unused]] std::size_t size) {
#ifdef KIV_ANNOUNCES_STACK_SWITCHES
    __sanitizer_start_switch_fiber(kept, bottom, size);
#endif
}

void confirm_switch([[maybe_unused]] void* kept, [[maybe_unused]] const void** old_bottom,
                    [[maybe_unused]] std::size_t* old_size) {
#ifdef KIV_ANNOUNCES_STACK_SWITCHES
    __sanitizer_finish_switch_fiber(kept, old_bottom, old_size);
#endif
}

void enter() {
    StackSwitch& stack_switch = *starting;
    confirm_switch(nullptr, &stack_switch.caller_bottom, &stack_switch.caller_size);
    try {
        (*stack_switch.step)(stack_switch.lowest);
    } catch (...) {
        stack_switch.failure = std::current_exception();
    }
    // Leaving for good: the sanitizer may forget this stack. uc_link takes the thread back to the caller.
    announce_switch(nullptr, stack_switch.caller_bottom, stack_switch.caller_size);
}

}  // namespace

bool run_on_own_stack(std::size_t size, const std::function<void(std::uintptr_t lowest)>& step) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size = (size + page - 1) / page * page + page;
    const std::span<std::byte> space = reserve_address_space(size);
    if (space.empty()) return false;
    // The lowest page stays out of reach, so that an overrun faults at once instead of writing elsewhere.
    mprotect(space.data(), page, PROT_NONE);

    StackSwitch stack_switch{&step, reinterpret_cast<std::uintptr_t>(space.data()) + page, {}, {}, {}};
    getcontext(&stack_switch.callee);
    stack_switch.callee.uc_stack.ss_sp = space.data();
    stack_switch.callee.uc_stack.ss_size = space.size();
    stack_switch.callee.uc_link = &stack_switch.caller;
    makecontext(&stack_switch.callee, enter, 0);

    starting = &stack_switch;
    void* kept = nullptr;
    announce_switch(&kept, space.data(), space.size());
    swapcontext(&stack_switch.caller, &stack_switch.callee);
    confirm_switch(kept, nullptr, nullptr);

    release_address_space(space);
    if (stack_switch.failure) std::rethrow_exception(stack_switch.failure);
    return true;
}

}  // namespace kiv
