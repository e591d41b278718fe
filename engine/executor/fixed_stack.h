// A stack whose entries never move, so that pointers into it hold while it grows.
#pragma once

#include <memory>
#include <utility>

#include "engine/core/memory.h"
#include "engine/core/stack_guard.h"
#include "platform/reserved_memory.h"

namespace kiv {

// Outgrowing `capacity` is the fatal error of any runaway recursion.
template <class T, size_t capacity>
class FixedStack {
public:
    T* bottom() const { return bottom_; }
    T* top() const { return top_; }
    T& back() const { return top_[-1]; }

    bool has_room(size_t count) const { return top_ + count <= limit_; }

    void make_room(size_t count) {
        if (!has_room(count)) [[unlikely]]
            raise_limit(count);
    }

    // Room must have been made. The entries are left uninitialised.
    T* claim(size_t count) { return std::exchange(top_, top_ + count); }

    void push(T entry) {
        make_room(1);
        std::construct_at(claim(1), std::move(entry));
    }

    T pop() { return std::move(*--top_); }

    // Forgets the entries from `mark` up, without destroying them.
    void cut_back(T* mark) { top_ = mark; }

    // Between requests: gives the memory back if a script went deep.
    void trim() {
        if (limit_ != nullptr && limit_ != bottom_ + usual_depth) release();
    }

    void reserve() {
        if (bottom_ != nullptr) return;
        const std::span<std::byte> space = reserve_address_space(capacity * sizeof(T));
        if (space.empty()) vorn_out_of_memory("mmap", capacity * sizeof(T));
        top_ = bottom_ = reinterpret_cast<T*>(space.data());
        limit_ = bottom_ + usual_depth;
    }

    void release() {
        if (bottom_ != nullptr) release_address_space(std::as_writable_bytes(std::span(bottom_, capacity)));
        *this = {};
    }

private:
    static constexpr size_t usual_depth = (size_t{256} << 10) / sizeof(T);

    [[gnu::noinline]] void raise_limit(size_t count) {
        limit_ = bottom_ + capacity;
        if (count > static_cast<size_t>(limit_ - top_)) report_stack_overflow();
    }

    T* top_ = nullptr;
    T* limit_ = nullptr;
    T* bottom_ = nullptr;
};

}  // namespace kiv
