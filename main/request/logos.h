// The images of the information page.
#pragma once

#include "engine/value/string.h"

namespace kiv {

enum class Logo { product, april, engine };

// A GIF file.
String kiv_logo_image(Logo logo);

}  // namespace kiv
