// The process's locale, which a script may change for the length of its request.
#pragma once

namespace kiv {

void register_locale_constants();

// For the end of a request, once the environment is as it was: the server shares the locale.
void reset_script_locale();

}  // namespace kiv
