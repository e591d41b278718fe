// The format of sscanf: its conversions, and whether they fit the variables.
#pragma once

#include "ext/standard/formatting/format_reader.h"

namespace kiv {

struct ScanConversion {
    bool is_suppressed = false;
    std::optional<size_t> position;  // counted from 1
    size_t width = 0;                // 0 sets no limit
    char letter = '\0';
    std::string_view set;  // what stands between "[" and "]"; empty when that is not closed
};

// Takes what follows a "%".
ScanConversion take_scan_conversion(FormatReader& format);

// How many values the format assigns, or nothing after a warning. Without variables it may assign any number.
std::optional<size_t> kiv_scan_validate(std::string_view format, size_t variables, const char* function_name);

}  // namespace kiv
