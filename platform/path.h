// A file name that is safe to hand to the operating system.
#pragma once

#include <string>
#include <string_view>

#include "platform/c_string.h"

namespace kiv {

// The system would cut a name at its first NUL, which defeats a suffix that a script appended to outside
// input. Such a name becomes the empty path instead, on which every operation fails with ENOENT.
class Path {
public:
    Path() = default;
    explicit Path(std::string_view name) : text_(up_to_nul(name)) { refused_ = text_.size() != name.size(); }

    const char* c_str() const { return refused_ ? "" : text_.c_str(); }
    std::string_view view() const { return refused_ ? std::string_view("") : text_; }
    bool empty() const { return view().empty(); }

    // True when the name held a NUL, for callers to whom the empty name means something.
    bool refused() const { return refused_; }

    // The name as messages show it: up to its first NUL.
    const char* shown() const { return text_.c_str(); }

private:
    std::string text_;
    bool refused_ = false;
};

}  // namespace kiv
