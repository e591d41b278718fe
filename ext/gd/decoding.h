// Decoding an image of a known format from bytes in memory.
#pragma once

#include <optional>

#include "engine/value/string.h"
#include "ext/gd/formats.h"
#include "ext/gd/gd_files.h"
#include "ext/gd/image.h"

namespace kiv {

// A palette image, or null for data that the format's reader refuses, or that declares more pixels than the
// module reads. `part` is for GD2 only.
GdImagePointer kiv_gd_decode(ImageFormat format, const String& data,
                             const std::optional<Gd2Rectangle>& part = {});

}  // namespace kiv
