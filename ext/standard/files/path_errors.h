// Why an operation on a name failed.
#pragma once

#include <cerrno>

#include "platform/error_text.h"
#include "platform/path.h"

namespace kiv {

// The system only ever sees the empty name in place of one with a NUL; scripts are told that it is invalid.
inline int path_error(const Path& name, int error = errno) {
    return name.refused() ? EINVAL : error;
}

inline const char* path_error_text(const Path& name) {
    return error_text(path_error(name));
}

}  // namespace kiv
