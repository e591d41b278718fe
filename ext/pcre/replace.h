// Replacing the matches of one pattern in one subject.
#pragma once

#include <optional>
#include <variant>

#include "engine/module/callback.h"
#include "ext/pcre/pattern.h"

namespace kiv {

inline constexpr Long preg_no_limit = -1;

// A text with references to groups, or a script function that is given the groups.
using Replacement = std::variant<String, Callback>;

// The pattern, if it compiles and suits the replacement. Null after a warning.
SharedPattern compile_for_replacing(const String& pattern, const Replacement& replacement);

// Nothing after a warning that matching failed. A negative limit other than preg_no_limit replaces nothing.
std::optional<String> replace_matches(const PcrePattern& pattern, const String& subject,
                                      Replacement& replacement, Long limit);

// Both steps in one.
std::optional<String> kiv_preg_replace_string(const String& pattern, const String& subject,
                                              Replacement replacement, Long limit = preg_no_limit);

}  // namespace kiv
