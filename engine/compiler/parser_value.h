// What tokens and productions carry on the parser's stack.
#pragma once

#include <string_view>

#include "engine/compiler/op_array.h"

namespace kiv {

// The number of an instruction: a jump's target, or a jump that is yet to be aimed.
using Label = std::uint32_t;

inline constexpr Label no_label = std::numeric_limits<Label>::max();

// Nothing here owns anything, so a parse can be abandoned at any point.
union ParserValue {
    ParserValue() : operand() {}
    ParserValue(std::string_view value) : text(value) {}
    ParserValue(Long value) : integer(value) {}
    ParserValue(double value) : real(value) {}
    ParserValue(char value) : byte(value) {}

    Operand operand;
    std::string_view text;  // of the source
    Long integer;
    double real;
    char byte;
    bool flag;
    Label label;
};

}  // namespace kiv
