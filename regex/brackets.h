// Bracket expressions, which are alike in both syntaxes.
#pragma once

#include <bitset>

#include "regex/pattern_reader.h"
#include "regex/strip.h"

namespace kiv::regex {

inline constexpr size_t byte_values = 256;

using ByteSet = std::bitset<byte_values>;

// Reads from after the "[" to after the "]".
ByteSet parse_bracket_expression(PatternReader& reader, unsigned cflags);

// The byte itself when it is not a letter.
unsigned char other_case(unsigned char byte);

}  // namespace kiv::regex
