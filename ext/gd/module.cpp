// The gd module's start-up, information section and function table.
#include "ext/gd/module.h"

#include <gd.h>

#include "engine/module/constants.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"
#include "ext/standard/images/gd_image_hook.h"
#include "ext/standard/images/gd_library.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// For the modules that take an image but may not include this one.
HeldGdImage find_gd_image(const Call& call, size_t position) {
    // The image is looked up the same way the module's own functions do it, by argument position,
    // so a position that holds no GdImage resource comes back as a false Resource.
    const Resource<GdImage> image = call.resource<GdImage>(position);
    // The empty result is how a calling module learns that the argument gave no image, so it has
    // to test for that before drawing.
    if (!image) return {};
    // The raw gdImage pointer carries no ownership of its own, so it travels with the entry found
    // under the image's resource id. A change here has to keep the two together and about the same
    // image.
    return {.owner = vorn_resource_get(image.id()), .image = image->get()};
}

// The format bits of imagetypes, and libgd's special colours, which the drawing functions take as colours.
Status kiv_gd_startup(const ModuleEntry& /*module*/) {
    // This runs before the hook is filled, so no other module can reach an image through the hook
    // until the library has been started.
    start_loaded_library(gd_library);
    // find_gd_image has internal linkage, so this pointer is how code outside the module gets to
    // it. Until this assignment has run, the hook does not lead here.
    gd_image_hook->find = find_gd_image;
    // The first six values are bits to be combined with | and tested with &: GIF, JPEG and PNG
    // together give 1 + 2 + 4 = 7. IMG_JPG and IMG_JPEG are two names for the same bit, 2. The
    // special colours come from gd.h, where they are negative, so they cannot be mistaken for a
    // palette index, which runs from 0 to 255.
    vorn_register_long_constants({
        {"IMG_GIF", 1},
        {"IMG_JPG", 2},
        {"IMG_JPEG", 2},
        {"IMG_PNG", 4},
        {"IMG_WBMP", 8},
        {"IMG_XPM", 16},
        {"IMG_COLOR_TILED", gdTiled},
        {"IMG_COLOR_STYLED", gdStyled},
        {"IMG_COLOR_BRUSHED", gdBrushed},
        {"IMG_COLOR_STYLEDBRUSHED", gdStyledBrushed},
        {"IMG_COLOR_TRANSPARENT", gdTransparent},
    });
    return Status::ok;
}

// The rows describe the library interface that scripts were written for, not the one linked.
void kiv_gd_info(const ModuleEntry& module) {
    // Both columns are fixed text: nothing is asked of the library at run time, so a row changes
    // only when it is edited here.
    kiv_info_module_section(module, {
                                        {"GD Support", "enabled"},
                                        {"GD Version", "1.6.2 or higher"},
                                        {"FreeType Support", "enabled"},
                                        {"FreeType Linkage", "with TTF library"},
                                        {"T1Lib Support", "enabled"},
                                        {"GIF Read Support", "enabled"},
                                        {"GIF Create Support", "enabled"},
                                        {"JPG Support", "enabled"},
                                        {"PNG Support", "enabled"},
                                        {"WBMP Support", "enabled"},
                                    });
}

// Each row binds the name a script calls to a handler that takes a Call and reads its own
// arguments from it. Several names may share one handler: the true-colour, thickness, ellipse,
// alpha and resampling names all go to fn_requires_gd2, and the two FreeType 2 names to
// fn_no_freetype2, so these names are still defined for scripts. The array's length is deduced, so
// a new function needs its row here and a declared handler, but no count to update.
constexpr FunctionEntry functions[] = {
    {"imagearc", fn_imagearc},
    {"imagechar", fn_imagechar},
    {"imagecharup", fn_imagecharup},
    {"imagecolorallocate", fn_imagecolorallocate},
    {"imagepalettecopy", fn_imagepalettecopy},
    {"imagecolorat", fn_imagecolorat},
    {"imagecolorclosest", fn_imagecolorclosest},
    {"imagecolorclosesthwb", fn_imagecolorclosesthwb},
    {"imagecolordeallocate", fn_imagecolordeallocate},
    {"imagecolorresolve", fn_imagecolorresolve},
    {"imagecolorexact", fn_imagecolorexact},
    {"imagecolorset", fn_imagecolorset},
    {"imagecolortransparent", fn_imagecolortransparent},
    {"imagecolorstotal", fn_imagecolorstotal},
    {"imagecolorsforindex", fn_imagecolorsforindex},
    {"imagecopy", fn_imagecopy},
    {"imagecopymerge", fn_imagecopymerge},
    {"imagecopyresized", fn_imagecopyresized},
    {"imagecreate", fn_imagecreate},
    {"imagecreatetruecolor", fn_requires_gd2},
    {"imagetruecolortopalette", fn_requires_gd2},
    {"imagesetthickness", fn_requires_gd2},
    {"imageellipse", fn_requires_gd2},
    {"imagefilledellipse", fn_requires_gd2},
    {"imagefilledarc", fn_requires_gd2},
    {"imagealphablending", fn_requires_gd2},
    {"imagecolorresolvealpha", fn_requires_gd2},
    {"imagecolorclosestalpha", fn_requires_gd2},
    {"imagecolorexactalpha", fn_requires_gd2},
    {"imagecopyresampled", fn_requires_gd2},
    {"imagesettile", fn_imagesettile},
    {"imagesetbrush", fn_imagesetbrush},
    {"imagesetstyle", fn_imagesetstyle},
    {"imagecopymergegray", fn_imagecopymergegray},
    {"imagecreatefromstring", fn_imagecreatefromstring},
    {"imagecreatefrompng", fn_imagecreatefrompng},
    {"imagecreatefromgif", fn_imagecreatefromgif},
    {"imagecreatefromjpeg", fn_imagecreatefromjpeg},
    {"imagecreatefromwbmp", fn_imagecreatefromwbmp},
    {"imagecreatefromxpm", fn_imagecreatefromxpm},
    {"imagecreatefromgd", fn_imagecreatefromgd},
    {"imagecreatefromgd2", fn_imagecreatefromgd2},
    {"imagecreatefromgd2part", fn_imagecreatefromgd2part},
    {"imagepng", fn_imagepng},
    {"imagegif", fn_imagegif},
    {"imagejpeg", fn_imagejpeg},
    {"imagewbmp", fn_imagewbmp},
    {"imagegd", fn_imagegd},
    {"imagegd2", fn_imagegd2},
    {"imagedestroy", fn_imagedestroy},
    {"imagegammacorrect", fn_imagegammacorrect},
    {"imagefill", fn_imagefill},
    {"imagefilledpolygon", fn_imagefilledpolygon},
    {"imagefilledrectangle", fn_imagefilledrectangle},
    {"imagefilltoborder", fn_imagefilltoborder},
    {"imagefontwidth", fn_imagefontwidth},
    {"imagefontheight", fn_imagefontheight},
    {"imageinterlace", fn_imageinterlace},
    {"imageline", fn_imageline},
    {"imageloadfont", fn_imageloadfont},
    {"imagepolygon", fn_imagepolygon},
    {"imagerectangle", fn_imagerectangle},
    {"imagesetpixel", fn_imagesetpixel},
    {"imagestring", fn_imagestring},
    {"imagestringup", fn_imagestringup},
    {"imagesx", fn_imagesx},
    {"imagesy", fn_imagesy},
    {"imagedashedline", fn_imagedashedline},
    {"imagettfbbox", fn_imagettfbbox},
    {"imagettftext", fn_imagettftext},
    {"imageftbbox", fn_no_freetype2},
    {"imagefttext", fn_no_freetype2},
    {"imagepsloadfont", fn_imagepsloadfont},
    {"imagepsfreefont", fn_imagepsfreefont},
    {"imagepsencodefont", fn_imagepsencodefont},
    {"imagepsextendfont", fn_imagepsextendfont},
    {"imagepsslantfont", fn_imagepsslantfont},
    {"imagepstext", fn_imagepstext},
    {"imagepsbbox", fn_imagepsbbox},
    {"imagetypes", fn_imagetypes},
    {"jpeg2wbmp", fn_jpeg2wbmp},
    {"png2wbmp", fn_png2wbmp},
    {"image2wbmp", fn_image2wbmp},
};

}  // namespace

// A const object at namespace scope would have internal linkage; the extern declaration in
// module.h is what makes this one visible to other files, so that header must stay included. The
// entry refers to the functions table, which has static storage and so outlives any use of it.
const ModuleEntry gd_module{
    .name = "gd",
    .functions = functions,
    .module_startup = kiv_gd_startup,
    .info = kiv_gd_info,
};

}  // namespace kiv
