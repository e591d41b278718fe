// Black-and-white WBMP by a grey threshold, for image2wbmp and the file converters.
#pragma once

#include <optional>
#include <string>

#include "engine/module/call.h"
#include "ext/gd/image.h"

namespace kiv {

// image2wbmp's writer: warns about a threshold outside 0..255 and uses it anyway. None after a warning.
std::optional<std::string> kiv_gd_bw_convert(Call& call, const Resource<GdImage>& image, Long threshold);

}  // namespace kiv
