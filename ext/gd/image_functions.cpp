// Creating and destroying images, their sizes, and the functions that a newer interface would provide.
#include "engine/module/call.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"

namespace kiv {

// Scripts ask for any size; libgd refuses sizes that are not positive or whose area does not fit an int.
void fn_imagecreate(Call& call) {
    if (!call.expect_args(2)) return;
    const Long width = call.integer(0);
    const Long height = call.integer(1);
    GdImagePointer image(gdImageCreate(width, height));
    call.returns(image ? kiv_gd_image_value(std::move(image)) : Value(false));
}

void fn_imagedestroy(Call& call) {
    if (!call.expect_args(1)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    image.close();
    call.returns(true);
}

void fn_imagesx(Call& call) {
    if (!call.expect_args(1)) return;
    if (const Resource<GdImage> image = call.resource<GdImage>(0)) call.returns(Long{image->width()});
}

void fn_imagesy(Call& call) {
    if (!call.expect_args(1)) return;
    if (const Resource<GdImage> image = call.resource<GdImage>(0)) call.returns(Long{image->height()});
}

// The XPM bit is set although XPM cannot be read.
void fn_imagetypes(Call& call) {
    constexpr Long gif = 1, jpeg = 2, png = 4, wbmp = 8, xpm = 16;
    if (call.expect_args(0)) call.returns(gif | jpeg | png | wbmp | xpm);
}

// The interface that scripts were written for has none of these, whatever the library linked could do; the
// arguments are not looked at.
void fn_requires_gd2(Call& call) {
    vorn_report_error(Level::warning, "%s(): requires GD 2.0 or later", call.name());
}

void fn_imagecreatefromxpm(Call& call) {
    call.fail("ImageCreateFromXpm: No XPM support in this Kiv build");
}

void fn_no_freetype2(Call& call) {
    call.fail("%s(): No FreeType 2 support in this Kiv build", call.name());
}

}  // namespace kiv
