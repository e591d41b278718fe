// The script functions of this module, by the file that holds them.
#pragma once

namespace kiv {

// Declares the script function handlers under one signature: a handler takes a Call by reference
// and returns nothing itself. Arguments come in and the result goes out through that same object,
// as fn_imagesx does with resource and returns. Only references to Call appear here, so the
// forward declaration is enough; a source file that uses its members must include
// engine/module/call.h.
class Call;

// image_functions.cpp
void fn_imagecreate(Call& call);
// Closes the resource and then returns true. With a wrong argument count or no image behind the
// argument it leaves without setting a result.
void fn_imagedestroy(Call& call);
void fn_imagesx(Call& call);
void fn_imagesy(Call& call);
// Returns the fixed mask 1 + 2 + 4 + 8 + 16 = 31 and takes no arguments.
void fn_imagetypes(Call& call);
// The warning takes its name from call.name(), so one handler can serve several script names. It
// sets no result.
void fn_requires_gd2(Call& call);
void fn_imagecreatefromxpm(Call& call);
// Also builds its message from call.name(), unlike fn_imagecreatefromxpm, whose text is fixed.
void fn_no_freetype2(Call& call);

// loading.cpp
void fn_imagecreatefromstring(Call& call);
void fn_imagecreatefrompng(Call& call);
void fn_imagecreatefromgif(Call& call);
void fn_imagecreatefromjpeg(Call& call);
void fn_imagecreatefromwbmp(Call& call);
void fn_imagecreatefromgd(Call& call);
void fn_imagecreatefromgd2(Call& call);
void fn_imagecreatefromgd2part(Call& call);

// writing.cpp
void fn_imagepng(Call& call);
void fn_imagegif(Call& call);
void fn_imagejpeg(Call& call);
void fn_imagewbmp(Call& call);
void fn_imagegd(Call& call);
void fn_imagegd2(Call& call);

// colour_functions.cpp
void fn_imagecolorallocate(Call& call);
void fn_imagepalettecopy(Call& call);
void fn_imagecolorat(Call& call);
void fn_imagecolorclosest(Call& call);
void fn_imagecolorclosesthwb(Call& call);
void fn_imagecolordeallocate(Call& call);
void fn_imagecolorresolve(Call& call);
void fn_imagecolorexact(Call& call);
void fn_imagecolorset(Call& call);
void fn_imagecolortransparent(Call& call);
void fn_imagecolorstotal(Call& call);
void fn_imagecolorsforindex(Call& call);
void fn_imageinterlace(Call& call);
void fn_imagegammacorrect(Call& call);

// drawing_functions.cpp
void fn_imagearc(Call& call);
void fn_imagecopy(Call& call);
void fn_imagecopymerge(Call& call);
void fn_imagecopyresized(Call& call);
void fn_imagesettile(Call& call);
void fn_imagesetbrush(Call& call);
void fn_imagesetstyle(Call& call);
void fn_imagecopymergegray(Call& call);
void fn_imagefill(Call& call);
void fn_imagefilledpolygon(Call& call);
void fn_imagefilledrectangle(Call& call);
void fn_imagefilltoborder(Call& call);
void fn_imageline(Call& call);
void fn_imagepolygon(Call& call);
void fn_imagerectangle(Call& call);
void fn_imagesetpixel(Call& call);
void fn_imagedashedline(Call& call);

// wbmp_conversion.cpp
void fn_jpeg2wbmp(Call& call);
void fn_png2wbmp(Call& call);
void fn_image2wbmp(Call& call);

// bitmap_fonts.cpp
void fn_imageloadfont(Call& call);
void fn_imagefontwidth(Call& call);
void fn_imagefontheight(Call& call);
void fn_imagechar(Call& call);
void fn_imagecharup(Call& call);
void fn_imagestring(Call& call);
void fn_imagestringup(Call& call);

// ttf_functions.cpp
void fn_imagettftext(Call& call);
void fn_imagettfbbox(Call& call);

// type1_functions.cpp
void fn_imagepsloadfont(Call& call);
void fn_imagepsfreefont(Call& call);
void fn_imagepsencodefont(Call& call);
void fn_imagepsextendfont(Call& call);
void fn_imagepsslantfont(Call& call);
void fn_imagepstext(Call& call);
void fn_imagepsbbox(Call& call);

}  // namespace kiv
