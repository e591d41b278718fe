// The process's locale, which a script may change for the length of its request.
#pragma once

namespace kiv {

void kiv_locale_startup();

}  // namespace kiv
