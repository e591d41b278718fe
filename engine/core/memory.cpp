#include "engine/core/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/sizes.h"

namespace kiv {
namespace {

constexpr size_t page_size = size_t{64} << 10;

// Stands in front of every large block and of every page but the first, and links it into a ring.
struct alignas(block_alignment) MemoryBlockHeader {
    MemoryBlockHeader* next;
    MemoryBlockHeader* previous;

    void link_behind(MemoryBlockHeader& anchor) {
        next = anchor.next;
        previous = &anchor;
        next->previous = anchor.next = this;
    }

    void unlink() const {
        previous->next = next;
        next->previous = previous;
    }
};

// A small request is served from this page alone and never calls malloc.
alignas(block_alignment) constinit std::array<char, page_size> first_page{};

constinit MemoryBlockHeader ring{&ring, &ring};
constinit char* page_next = first_page.data();
constinit char* page_end = first_page.data() + page_size;
constinit size_t swept_blocks = 0;

MemoryBlockHeader* header_of(void* block) {
    return static_cast<MemoryBlockHeader*>(block) - 1;
}

void* resize_large(MemoryBlockHeader* header, size_t size, const char* routine) {
    const size_t total = checked_sum(size, 0) + sizeof(MemoryBlockHeader);
    if (header != nullptr) header->unlink();
    auto* resized = static_cast<MemoryBlockHeader*>(std::realloc(header, total));
    if (resized == nullptr) vorn_out_of_memory(routine, size);
    resized->link_behind(ring);
    return resized + 1;
}

}  // namespace

void* heap::allocate_small(size_t size) {
    const size_t rounded = std::max<size_t>(size_class(size), 1) * block_alignment;
    if (static_cast<size_t>(page_end - page_next) < rounded) {
        page_next = static_cast<char*>(allocate_large(page_size));
        page_end = page_next + page_size;
    }
    page_next += rounded;
    return page_next - rounded;
}

void* heap::allocate_large(size_t size) {
    return resize_large(nullptr, size, "emalloc");
}

void heap::free_large(void* block) noexcept {
    header_of(block)->unlink();
    std::free(header_of(block));
}

void* erealloc(void* block, size_t old_size, size_t new_size) {
    if (block == nullptr) return emalloc(new_size);
    if (!heap::is_cached_size(old_size) && !heap::is_cached_size(new_size)) {
        return resize_large(header_of(block), new_size, "erealloc");
    }
    void* moved = emalloc(new_size);
    std::memcpy(moved, block, std::min(old_size, new_size));
    efree(block, old_size);
    return moved;
}

void vorn_release_request_memory() {
    for (MemoryBlockHeader* header = ring.next; header != &ring; ++swept_blocks) {
        std::free(std::exchange(header, header->next));
    }
    ring = {&ring, &ring};
    heap::free_blocks.fill(nullptr);
    page_next = first_page.data();
    page_end = page_next + page_size;
}

size_t vorn_swept_block_count() {
    return swept_blocks;
}

void vorn_out_of_memory(const char* routine, size_t size) {
    std::fprintf(stderr, "FATAL:  %s():  Unable to allocate %zu bytes\n", routine, size);
    std::_Exit(1);
}

void report_size_overflow() {
    vorn_fatal_error("Size overflow: a string or block cannot be larger than %zu bytes", max_size);
}

}  // namespace kiv
