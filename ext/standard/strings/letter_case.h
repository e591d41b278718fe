// Case folding by the locale in force, which a script can change.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Both give the same String back when no byte changes.
String kiv_lowercase_buffer(String text);
String kiv_uppercase_buffer(String text);

// To be called whenever the process's locale has changed.
void reload_letter_cases();

}  // namespace kiv
