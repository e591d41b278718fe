// Request memory: blocks that are all released in one sweep when the request ends.
//
// Owners free their blocks as usual; the sweep is for what counting cannot reach, such as cycles of values.
// It runs no destructors, so a block that can be part of a cycle owns nothing but other request blocks.
// Blocks carry no header: whoever frees one states its size.
#pragma once

#include <array>
#include <new>

#include "engine/core/types.h"

namespace kiv {

inline constexpr size_t block_alignment = 16;

namespace heap {

// The sanitizer build takes every block from malloc, where stale pointers and leaks can be seen.
#ifdef KIV_SANITIZE
inline constexpr bool caches_blocks = false;
#else
inline constexpr bool caches_blocks = true;
#endif

inline constexpr size_t largest_cached_size = 1024;

struct FreeBlock {
    FreeBlock* next;
};

constexpr bool is_cached_size(size_t size) {
    return caches_blocks && size <= largest_cached_size;
}

constexpr size_t size_class(size_t size) {
    return (size + block_alignment - 1) / block_alignment;
}

inline constinit std::array<FreeBlock*, size_class(largest_cached_size) + 1> free_blocks{};

void* allocate_small(size_t size);

// Whether emalloc can take a block of the size from a cache, without a call.
inline bool has_cached_block(size_t size) {
    return is_cached_size(size) && free_blocks[size_class(size)] != nullptr;
}
// A block that has_cached_block has just found, taken without a call.
inline void* take_cached_block(size_t size) {
    FreeBlock*& head = free_blocks[size_class(size)];
    FreeBlock* block = head;
    head = block->next;
    return block;
}

void* allocate_large(size_t size);
void free_large(void* block) noexcept;

}  // namespace heap

// Never null: a size above max_size is a fatal error, and real exhaustion ends the process.
[[nodiscard]] inline void* emalloc(size_t size) {
    if (!heap::is_cached_size(size)) return heap::allocate_large(size);
    heap::FreeBlock*& head = heap::free_blocks[heap::size_class(size)];
    heap::FreeBlock* block = head;
    if (block == nullptr) return heap::allocate_small(size);
    head = block->next;
    return block;
}

inline void efree(void* block, size_t size) noexcept {
    if (!heap::is_cached_size(size)) return heap::free_large(block);
    heap::FreeBlock*& head = heap::free_blocks[heap::size_class(size)];
    head = ::new (block) heap::FreeBlock{head};
}

// Frees blocks of one size one after another, with the head of their list in hand until the run ends, so
// that each free stores only the link of its block. Nothing else may take or free a block of the size while
// the run lasts.
template <size_t size>
class FreeRun {
public:
    FreeRun() noexcept {
        if constexpr (heap::is_cached_size(size)) head_ = list();
    }
    ~FreeRun() {
        if constexpr (heap::is_cached_size(size)) list() = head_;
    }
    FreeRun(const FreeRun&) = delete;
    FreeRun& operator=(const FreeRun&) = delete;

    void free(void* block) noexcept {
        if constexpr (!heap::is_cached_size(size)) return heap::free_large(block);
        head_ = ::new (block) heap::FreeBlock{head_};
    }

private:
    static heap::FreeBlock*& list() { return heap::free_blocks[heap::size_class(size)]; }

    heap::FreeBlock* head_ = nullptr;
};

[[nodiscard]] void* erealloc(void* block, size_t old_size, size_t new_size);

// The sweep. Nothing that holds request memory may be touched afterwards.
void vorn_release_request_memory();

// How many blocks all sweeps so far found still in use. Exact only in the sanitizer build.
size_t vorn_swept_block_count();

// Ends the process with a message on standard error, once the host has removed what it would leave behind.
// The second form is for a failure whose size is not known, such as a std::bad_alloc.
[[noreturn]] void vorn_out_of_memory(const char* routine, size_t size);
[[noreturn]] void vorn_out_of_memory(const char* routine);

// Derive from this to have `new` and `delete` use request memory.
struct RequestAllocated {
    static void* operator new(size_t size) { return emalloc(size); }
    static void operator delete(void* block, size_t size) noexcept { efree(block, size); }
};

}  // namespace kiv
