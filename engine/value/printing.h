// Writing values to the output. Like any output, this can run script code.
#pragma once

#include "engine/value/value.h"

namespace kiv {

// The printable form, as echo writes it. An empty text is not written at all.
void vorn_print_value(const Value& value);

// The nested form of print_r.
void vorn_print_value_tree(const Value& value, size_t indent = 0);

}  // namespace kiv
