// The parser, which Bison makes from grammar.y.
#pragma once

#include "engine/compiler/compiler.h"
#include "engine/compiler/scanner.h"

namespace kiv {

// Reports the first syntax error and stops there.
Status vorn_parse(Scanner& scanner, Compiler& compiler);

}  // namespace kiv
