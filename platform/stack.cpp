#include "platform/stack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>

namespace kiv {
namespace {

// An unlimited stack is reported as reaching down to the next mapping, which memory would not back.
constexpr std::size_t largest_usable_stack = std::size_t{256} << 20;

// Half of the limit, for when the thread's stack cannot be looked up (glibc needs /proc for it).
std::size_t cautious_room() {
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    return std::min<std::size_t>(limit.rlim_cur, largest_usable_stack) / 2;
}

}  // namespace

std::uintptr_t native_stack_end() {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return here - cautious_room();
    void* lowest = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    return std::max(reinterpret_cast<std::uintptr_t>(lowest), here - largest_usable_stack);
}

}  // namespace kiv
