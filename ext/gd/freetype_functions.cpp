// FreeType's functions that the gd module calls, opened at the first.
#include "platform/deferred_library.h"

namespace kiv {

KIV_DEFERRED_LIBRARY(freetype_library, "libfreetype.so.6", nullptr, FT_Attach_File, FT_Done_Face,
                     FT_Done_FreeType, FT_Get_Char_Index, FT_Get_Font_Format, FT_Get_Glyph_Name,
                     FT_Get_Kerning, FT_Get_Name_Index, FT_Init_FreeType, FT_Load_Glyph, FT_New_Face,
                     FT_Outline_Decompose, FT_Outline_Get_Bitmap, FT_Outline_Transform, FT_Property_Set,
                     FT_Set_Char_Size, FT_Set_Charmap)

}  // namespace kiv
