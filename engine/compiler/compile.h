// Compiling source text, as the rest of the system sees it.
#pragma once

#include <memory>

#include "engine/core/host.h"
#include "engine/module/running_script.h"

namespace kiv {

struct OpArray;

// Null after a parse error has been reported. Top-level functions and classes are declared on the way.
// An empty string of code also gives null. The file is closed afterwards; code kept from an earlier compiling
// of the same contents may spare reading it.
std::shared_ptr<OpArray> vorn_compile_file(FileHandle& file);
std::shared_ptr<OpArray> vorn_compile_string(const String& code, const String& description);

// How far the innermost compilation has got. Null without one, and while it waits for an error handler.
inline constinit const SourceLocation* compiled_location = nullptr;

inline bool vorn_is_compiling() {
    return compiled_location != nullptr;
}

// Only while compiling.
inline const char* vorn_compiled_file_name() {
    return compiled_location->file;
}

inline Long vorn_compiled_line() {
    return compiled_location->line;
}

}  // namespace kiv
