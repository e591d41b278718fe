#include "engine/core/memory.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/host.h"
#include "engine/core/sizes.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

constexpr size_t page_size = size_t{64} << 10;

// Stands in front of every large block and of every page but the first, and links it into a ring.
struct alignas(block_alignment) MemoryBlockHeader {
    MemoryBlockHeader* next;
    MemoryBlockHeader* previous;
    size_t size;  // what was asked for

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

// Tables double their chains as they grow, so a request that builds large tables one after another asks for
// the same few sizes over and over. Given back to malloc, such a block can go back to the kernel and return
// as fresh pages to fault in; so a freed large block whose size is a power of two waits, out of the ring, for
// the next request of its size, up to a bound, and the sweep frees what waits.
constexpr size_t largest_kept_size = size_t{1} << 24;
constexpr size_t most_kept_bytes = size_t{1} << 25;
constinit std::array<MemoryBlockHeader*, std::bit_width(largest_kept_size)> kept_blocks{};
constinit size_t kept_bytes = 0;

bool is_kept_size(size_t size) {
    return heap::caches_blocks && std::has_single_bit(size) && size <= largest_kept_size;
}

MemoryBlockHeader*& kept_blocks_of(size_t size) {
    return kept_blocks[std::bit_width(size) - 1];
}

MemoryBlockHeader* header_of(void* block) {
    return static_cast<MemoryBlockHeader*>(block) - 1;
}

void* resize_large(MemoryBlockHeader* header, size_t size, const char* routine) {
    const size_t total = checked_sum(size, 0) + sizeof(MemoryBlockHeader);
    if (header != nullptr) header->unlink();
    auto* resized = static_cast<MemoryBlockHeader*>(std::realloc(header, total));
    if (resized == nullptr) vorn_out_of_memory(routine, size);
    resized->size = size;
    resized->link_behind(ring);
    return resized + 1;
}

// Nothing here may allocate. The message goes straight to the descriptor, which under Apache is its error
// log: a buffer in front of it would be lost at _Exit.
[[noreturn]] void end_for_lack_of_memory(const char* routine, std::optional<size_t> size) {
    std::array<char, 160> line{};
    char* end = line.data();
    const auto add = [&](std::string_view text) {
        const size_t room = static_cast<size_t>(line.data() + line.size() - end);
        end = std::copy_n(text.data(), std::min(text.size(), room), end);
    };
    add("FATAL:  ");
    add(routine);
    add("():  Unable to allocate ");
    if (size) {
        end = std::to_chars(end, line.data() + line.size(), *size).ptr;
        add(" bytes\n");
    } else {
        add("memory\n");
    }
    write_all(STDERR_FILENO, {line.data(), end});

    // The clean-up must not bring the process back here.
    static constinit bool cleaning_up = false;
    if (host.before_exit != nullptr && !std::exchange(cleaning_up, true)) host.before_exit();
    std::_Exit(1);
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
    MemoryBlockHeader* kept = is_kept_size(size) ? kept_blocks_of(size) : nullptr;
    if (kept == nullptr) return resize_large(nullptr, size, "emalloc");
    kept_blocks_of(size) = kept->next;
    kept_bytes -= size;
    kept->link_behind(ring);
    return kept + 1;
}

void heap::free_large(void* block) noexcept {
    MemoryBlockHeader* header = header_of(block);
    header->unlink();
    if (is_kept_size(header->size) && kept_bytes + header->size <= most_kept_bytes) {
        header->next = std::exchange(kept_blocks_of(header->size), header);
        kept_bytes += header->size;
        return;
    }
    std::free(header);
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

// Most requests keep no large block, and kept_bytes counts every one that waits.
void vorn_release_request_memory() {
    if (kept_bytes != 0) {
        for (MemoryBlockHeader*& kept : kept_blocks) {
            while (kept != nullptr) std::free(std::exchange(kept, kept->next));
        }
        kept_bytes = 0;
    }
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
    end_for_lack_of_memory(routine, size);
}

void vorn_out_of_memory(const char* routine) {
    end_for_lack_of_memory(routine, std::nullopt);
}

void report_size_overflow() {
    vorn_fatal_error("Size overflow: a string or block cannot be larger than %zu bytes", max_size);
}

}  // namespace kiv
