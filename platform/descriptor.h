// File descriptors: their owner, and transfers that survive signals.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace kiv {

// Empty when made from a failed call's -1. Closing on destruction leaves errno as it was.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number) : number_(number) {}
    Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
    ~Descriptor();

    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(number_, other.number_);
        return *this;
    }

    int get() const { return number_; }
    explicit operator bool() const { return number_ >= 0; }
    int release() { return std::exchange(number_, -1); }

    // For writers, to whom a failed close means lost data. False with errno set.
    bool close();

private:
    int number_ = -1;
};

// One read: the count, 0 at the end, or -1 with errno set.
ssize_t read_some(int descriptor, std::span<char> buffer);

// Repeats short writes. A count below the size of `bytes` is a failure, with errno set.
std::size_t write_all(int descriptor, std::string_view bytes);

bool kiv_set_descriptor_blocking(int descriptor, bool blocking);

}  // namespace kiv
