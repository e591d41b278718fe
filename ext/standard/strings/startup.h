// The start-up of the string functions.
#pragma once

namespace kiv {

void kiv_string_startup();

}  // namespace kiv
