// The FreeType library that TrueType and Type 1 text share, made at its first use and kept for the process.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kiv {

// Null when FreeType could not be started.
FT_Library kiv_gd_freetype();

}  // namespace kiv
