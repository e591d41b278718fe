// A C library's handle, released by the library's own function.
#pragma once

#include <memory>

namespace kiv {

template <auto release>
struct LibraryRelease {
    template <class T>
    void operator()(T* handle) const {
        release(handle);
    }
};

template <class T, auto release>
using LibraryHandle = std::unique_ptr<T, LibraryRelease<release>>;

}  // namespace kiv
