// From the text of a pattern to its strip.
#pragma once

#include <string_view>
#include <vector>

#include "regex/brackets.h"
#include "regex/strip.h"

namespace kiv::regex {

struct ParsedPattern {
    Strip strip;
    std::vector<ByteSet> sets;
    size_t nsub = 0;
};

// Throws a Failure at the first error.
ParsedPattern parse_pattern(std::string_view pattern, unsigned cflags);

}  // namespace kiv::regex
