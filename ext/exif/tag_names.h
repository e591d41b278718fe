// The names of the tags that EXIF and TIFF directories hold.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/value/string.h"

namespace kiv {

// Empty for a tag that the table does not know. Tag 0 is unknown: it is the row that ends the table.
std::string_view kiv_exif_tag_name(std::uint32_t tag);

// The same, but "UndefinedTag:0x%04X" for an unknown tag: the name an entry is listed under.
String kiv_exif_entry_name(std::uint16_t tag);

}  // namespace kiv
