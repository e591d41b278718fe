// Making text harmless to the shell.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Puts a backslash before every byte that means something to the shell. Blanks still separate words.
String kiv_escape_shell_cmd(std::string_view text);

// Makes the text one word, in single quotes.
String kiv_escape_shell_arg(std::string_view text);

}  // namespace kiv
