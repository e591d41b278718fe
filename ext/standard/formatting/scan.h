// Reading values out of a text by a format: the engine of sscanf and fscanf.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// Stores into the call's arguments from the third on, or without any makes an array, and sets the call's
// result either way. The text and the format end at their first NUL.
void kiv_scan_format(Call& call, const String& text, const String& format);

}  // namespace kiv
