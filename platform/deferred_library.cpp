// The loader of the deferred libraries, and the entry through which their first call reaches it.
#include "platform/deferred_library.h"

#if KIV_DEFERRED_LIBRARIES

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>

// The first call through a slot arrives here with the slot's address in r11, and everything else as the
// caller left it for the library's function: the argument registers (rax holds the count of vector registers
// that a variadic call passes), and the stack with any further arguments under the return address. They are
// kept across the loader, whose result is the function, and the jump leaves the stack as the caller made it.
// On entry the stack is 8 bytes short of 16-byte alignment; 200 bytes more align it for the call and the
// saves.
asm(R"(
    .text
    .globl kiv_deferred_entry
    .hidden kiv_deferred_entry
    .type kiv_deferred_entry, @function
kiv_deferred_entry:
    .cfi_startproc
    sub $200, %rsp
    .cfi_adjust_cfa_offset 200
    mov %rdi, 0(%rsp)
    mov %rsi, 8(%rsp)
    mov %rdx, 16(%rsp)
    mov %rcx, 24(%rsp)
    mov %r8, 32(%rsp)
    mov %r9, 40(%rsp)
    mov %rax, 48(%rsp)
    mov %r10, 56(%rsp)
    movaps %xmm0, 64(%rsp)
    movaps %xmm1, 80(%rsp)
    movaps %xmm2, 96(%rsp)
    movaps %xmm3, 112(%rsp)
    movaps %xmm4, 128(%rsp)
    movaps %xmm5, 144(%rsp)
    movaps %xmm6, 160(%rsp)
    movaps %xmm7, 176(%rsp)
    mov %r11, %rdi
    call kiv_deferred_load
    mov %rax, %r11
    mov 0(%rsp), %rdi
    mov 8(%rsp), %rsi
    mov 16(%rsp), %rdx
    mov 24(%rsp), %rcx
    mov 32(%rsp), %r8
    mov 40(%rsp), %r9
    mov 48(%rsp), %rax
    mov 56(%rsp), %r10
    movaps 64(%rsp), %xmm0
    movaps 80(%rsp), %xmm1
    movaps 96(%rsp), %xmm2
    movaps 112(%rsp), %xmm3
    movaps 128(%rsp), %xmm4
    movaps 144(%rsp), %xmm5
    movaps 160(%rsp), %xmm6
    movaps 176(%rsp), %xmm7
    add $200, %rsp
    .cfi_adjust_cfa_offset -200
    jmp *%r11
    .cfi_endproc
    .size kiv_deferred_entry, . - kiv_deferred_entry
)");

namespace kiv {

// The linker gathers the entries that KIV_DEFERRED_LIBRARY adds to their section, and names its bounds.
[[gnu::visibility("hidden")]] extern DeferredLibrary* const first_listed[] asm(
    "__start_kiv_deferred_libraries");
[[gnu::visibility("hidden")]] extern DeferredLibrary* const end_of_listed[] asm(
    "__stop_kiv_deferred_libraries");

namespace {

// What the shell and the dynamic loader give for a program that cannot be run.
constexpr int exit_cannot_run = 127;

// To the compiler the bounds are two unrelated arrays, so that a walk from one could never reach the other:
// it must not see where the end comes from.
std::span<DeferredLibrary* const> listed_libraries() {
    DeferredLibrary* const* end = end_of_listed;
    asm("" : "+r"(end));
    return {first_listed, end};
}

// Loading is rare and short; the slots, which calls read without it, are written atomically.
constinit std::mutex loading;

// No script state can be trusted in the middle of an arbitrary library call, so nothing more runs.
[[noreturn]] void refuse(const DeferredLibrary& library, const char* reason) {
    std::string line = "kiv: cannot load ";
    line.append(library.soname)
        .append(": ")
        .append(reason != nullptr ? reason : "unknown error")
        .append("\n");
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    _exit(exit_cannot_run);
}

void load(DeferredLibrary& library) {
    const std::lock_guard lock(loading);
    if (library.loaded.load(std::memory_order_relaxed)) return;
    void* handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) refuse(library, dlerror());
    std::string_view names = library.names;
    for (void*& slot : library.slots) {
        const size_t end = std::min(names.find(','), names.size());
        const std::string name(names.substr(0, end));
        names.remove_prefix(std::min(end + 2, names.size()));  // past ", "
        void* function = dlsym(handle, name.c_str());
        if (function == nullptr) refuse(library, dlerror());
        std::atomic_ref(slot).store(function, std::memory_order_release);
    }
    if (library.start_up != nullptr && !library.start_up()) refuse(library, "its start-up failed");
    library.loaded.store(true, std::memory_order_release);
}

}  // namespace

void load_deferred_libraries() {
    for (DeferredLibrary* library : listed_libraries()) load(*library);
}

}  // namespace kiv

// Called from kiv_deferred_entry only, with the slot through which the call came; returns the function.
extern "C" [[gnu::visibility("hidden"), gnu::used]] void* kiv_deferred_load(void** slot) {
    for (kiv::DeferredLibrary* library : kiv::listed_libraries()) {
        const std::span<void*> slots = library->slots;
        const std::less<void**> before;  // slots of different libraries are unrelated arrays
        if (before(slot, slots.data()) || !before(slot, slots.data() + slots.size())) continue;
        kiv::load(*library);
        return std::atomic_ref(*slot).load(std::memory_order_acquire);
    }
    std::abort();  // every slot is one of a listed library's
}

#else

namespace kiv {

void load_deferred_libraries() {}

}  // namespace kiv

#endif

namespace kiv {

bool deferred_library_loaded(const DeferredLibrary& library) {
    return library.loaded.load(std::memory_order_acquire);
}

bool start_loaded_library(const DeferredLibrary& library) {
    if (library.start_up == nullptr || !deferred_library_loaded(library)) return true;
    return library.start_up();
}

}  // namespace kiv
