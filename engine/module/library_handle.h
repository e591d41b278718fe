// Ownership of what a C library hands out: a directory stream, a compressed file, a compiled pattern, a link.
//
//     LibraryHandle<DIR, closedir> directory(fdopendir(descriptor));
//     if (!directory) return failure();
//
// The handle owns the object from the moment the call returns, so no early return or exception can lose it,
// and it gives it back with the library's own function. A library that frees with more than the object takes
// a function of ours that supplies the rest. A stream that the library sets up on memory we own (zlib's) is
// held the same way: the handle then ends the library's state, and the memory stays ours.
#pragma once

#include <memory>

namespace kiv {

template <auto free_function>
struct LibraryRelease {
    template <class T>
    void operator()(T* handle) const noexcept {
        free_function(handle);
    }
};

template <class T, auto free_function>
using LibraryHandle = std::unique_ptr<T, LibraryRelease<free_function>>;

}  // namespace kiv
