// Turning what the reader gathered into the array that exif_read_data returns.
#pragma once

#include "engine/value/value.h"
#include "ext/exif/image_info.h"

namespace kiv {

// The sections named in the text, with spaces or commas between them. Names are case-sensitive.
std::uint32_t exif_sections_asked(std::string_view names);

// Adds the FILE, COMPUTED and THUMBNAIL entries and builds the result. `nested` puts every section in a
// sub-array of its own; without it only COMPUTED and THUMBNAIL have one.
Array exif_result(ExifImageInfo& info, const String& sections_found, bool nested, bool with_thumbnail);

}  // namespace kiv
