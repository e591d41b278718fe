// Shared libraries that are opened at the first call of one of their functions, not when the program starts.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>

namespace kiv {

// A library that the modules call by the names of its own functions, declared by its headers as usual.
// KIV_DEFERRED_LIBRARY defines each of those names in the program as one jump through a slot of its own.
// Until the library is loaded, every slot leads to the loader, which opens the library, points every slot at
// the library's function, runs the start-up hook and goes on to the function that was called; later calls
// cost nothing more than the jump. A library that cannot be opened, or that lacks one of the names, is a
// broken installation: the process ends at once with the dynamic loader's status, as it would have at its
// start.
//
// Where the build links the libraries instead, a description has no slots and counts as loaded from the
// start.
struct DeferredLibrary {
    const char* soname;
    // What the library needs before any other call, or null; false if the library could not start. It calls
    // only its own library's functions.
    bool (*start_up)();
    std::string_view names;  // the functions' names, as the macro's list spells them: "a, b, c"
    std::span<void*> slots;
    std::atomic<bool> loaded = slots.empty();
};

// Whether the library's functions have reached it: a module's shutdown calls the library only then.
bool deferred_library_loaded(const DeferredLibrary& library);

// For a module's start-up. Loading runs the hook once, so a library that is loaded already (always, where the
// build links it; after a shutdown and a new start-up in the same process) has it run here. False if it
// failed.
bool start_loaded_library(const DeferredLibrary& library);

// For a server whose children should share the libraries rather than each pay for loading them.
void load_deferred_libraries();

// The number of names in a list such as "a, b, c".
constexpr size_t count_deferred_names(std::string_view names) {
    return names.empty() ? 0 : static_cast<size_t>(std::count(names.begin(), names.end(), ',')) + 1;
}

}  // namespace kiv

#if KIV_DEFERRED_LIBRARIES

// The slot of each function starts at the function's second entry, which hands the slot to the loader
// (platform/deferred_library.cpp) in r11. The slots are one array, in the order of the list.
#define KIV_DEFERRED_LIBRARY_CODE(library, ...)                   \
    asm(".pushsection .data, \"aw\"\n"                            \
        ".balign 8\n"                                             \
        ".globl kiv_deferred_slots_" #library "\n"                \
        ".hidden kiv_deferred_slots_" #library "\n"               \
        "kiv_deferred_slots_" #library ":\n"                      \
        ".popsection\n"                                           \
        ".irp name, " #__VA_ARGS__ "\n"                           \
        ".pushsection .data, \"aw\"\n"                            \
        ".Lkiv_slot_\\name: .quad .Lkiv_first_\\name\n"           \
        ".popsection\n"                                           \
        ".globl \\name\n"                                         \
        ".hidden \\name\n"                                        \
        ".type \\name, @function\n"                               \
        "\\name: jmp *.Lkiv_slot_\\name(%rip)\n"                  \
        ".Lkiv_first_\\name: lea .Lkiv_slot_\\name(%rip), %r11\n" \
        "jmp kiv_deferred_entry\n"                                \
        ".size \\name, . - \\name\n"                              \
        ".endr\n");                                               \
    extern "C" [[gnu::visibility("hidden")]] void* kiv_deferred_slots_##library[];

// Defines the DeferredLibrary `library` over the functions listed after its soname and hook; the loader finds
// it in a section of its own.
#define KIV_DEFERRED_LIBRARY(library, soname_text, start_up_hook, ...)                                    \
    KIV_DEFERRED_LIBRARY_CODE(library, __VA_ARGS__)                                                       \
    DeferredLibrary library{.soname = soname_text,                                                        \
                            .start_up = start_up_hook,                                                    \
                            .names = #__VA_ARGS__,                                                        \
                            .slots = {kiv_deferred_slots_##library, count_deferred_names(#__VA_ARGS__)}}; \
    [[gnu::used, gnu::section("kiv_deferred_libraries")]] DeferredLibrary* const library##_listed = &library;

#else

#define KIV_DEFERRED_LIBRARY(library, soname_text, start_up_hook, ...) \
    DeferredLibrary library{.soname = soname_text, .start_up = start_up_hook};

#endif
