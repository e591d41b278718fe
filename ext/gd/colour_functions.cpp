// The palette of an image: allocating, finding, changing and releasing colours, the transparent colour,
// interlacing and gamma correction.
//
// Components are plain ints that imagecolorset does not clamp, and libgd compares colours with their alpha:
// after imagecolortransparent, imagecolorexact no longer finds that colour and imagecolorresolve adds a new
// one.
#include <cmath>

#include "engine/module/call.h"
#include "ext/gd/arithmetic.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"

namespace kiv {
namespace {

bool allocated(const gdImage& image, Long index) {
    return index >= 0 && index < image.colorsTotal;
}

// The functions of an image and a colour given by its components.
template <int (*find)(gdImagePtr, int, int, int)>
void answer_for_components(Call& call) {
    if (!call.expect_args(4)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Long red = call.integer(1);
    const Long green = call.integer(2);
    const Long blue = call.integer(3);
    call.returns(Long{find(image->get(), red, green, blue)});
}

// libgd's own routine reads the old entry at index -1 when there was none, which is the line thickness; and
// it leaves the old entry transparent after -1.
void set_transparent(gdImage& image, Long colour) {
    if (colour < -1 || colour >= gdMaxColors) return;
    if (image.transparent >= 0) image.alpha[image.transparent] = gdAlphaOpaque;
    if (colour >= 0) image.alpha[colour] = gdAlphaTransparent;
    image.transparent = static_cast<int>(colour);
}

int gamma_corrected(int component, double input, double output) {
    return saturating_trunc<int>(std::pow(std::pow(component / 255.0, input), 1.0 / output) * 255.0 + 0.5);
}

}  // namespace

void fn_imagecolorallocate(Call& call) {
    answer_for_components<gdImageColorAllocate>(call);
}

void fn_imagecolorclosest(Call& call) {
    answer_for_components<gdImageColorClosest>(call);
}

void fn_imagecolorclosesthwb(Call& call) {
    answer_for_components<gdImageColorClosestHWB>(call);
}

void fn_imagecolorexact(Call& call) {
    answer_for_components<gdImageColorExact>(call);
}

void fn_imagecolorresolve(Call& call) {
    answer_for_components<gdImageColorResolve>(call);
}

// Pixels of the destination take the closest colours of the source's palette, which then replaces its own.
void fn_imagepalettecopy(Call& call) {
    if (!call.expect_args(2)) return;
    const Resource<GdImage> destination = call.resource<GdImage>(0);
    if (!destination) return;
    const Resource<GdImage> source = call.resource<GdImage>(1);
    if (!source) return;
    gdImagePaletteCopy(destination->get(), source->get());
}

void fn_imagecolorat(Call& call) {
    if (!call.expect_args(3)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Long x = call.integer(1);
    const Long y = call.integer(2);
    if (!gdImageBoundsSafe(image->get(), x, y)) {
        vorn_report_error(Level::notice, "%ld,%ld is out of bounds", static_cast<long>(x),
                          static_cast<long>(y));
        call.returns(false);
        return;
    }
    call.returns(Long{image->image().pixels[y][x]});
}

void fn_imagecolorsforindex(Call& call) {
    if (!call.expect_args(2)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Long index = call.integer(1);
    const gdImage& palette = image->image();
    if (!allocated(palette, index)) return call.fail("Color index out of range");
    Array components;
    components.set("red", palette.red[index]);
    components.set("green", palette.green[index]);
    components.set("blue", palette.blue[index]);
    call.returns(std::move(components));
}

// Null when it has set the entry.
void fn_imagecolorset(Call& call) {
    if (!call.expect_args(5)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Long index = call.integer(1);
    const Long red = call.integer(2);
    const Long green = call.integer(3);
    const Long blue = call.integer(4);
    gdImage& palette = image->image();
    if (!allocated(palette, index)) return call.returns(false);
    palette.red[index] = red;
    palette.green[index] = green;
    palette.blue[index] = blue;
}

// The slot is reused by the next allocation.
void fn_imagecolordeallocate(Call& call) {
    if (!call.expect_args(2)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Long index = call.integer(1);
    if (!allocated(image->image(), index)) return call.fail("Color index out of range");
    gdImageColorDeallocate(image->get(), index);
    call.returns(true);
}

void fn_imagecolorstotal(Call& call) {
    if (!call.expect_args(1)) return;
    if (const Resource<GdImage> image = call.resource<GdImage>(0))
        call.returns(Long{image->image().colorsTotal});
}

// -1 leaves the image without a transparent colour; other indexes outside the palette change nothing.
void fn_imagecolortransparent(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    if (call.has(1)) set_transparent(image->image(), call.integer(1));
    call.returns(Long{image->image().transparent});
}

void fn_imageinterlace(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    if (call.has(1)) gdImageInterlace(image->get(), call.integer(1));
    call.returns(Long{image->image().interlace});
}

// A component below 0 or a gamma of 0 makes NaN or an infinity, which become 0 and the ends of the int range.
void fn_imagegammacorrect(Call& call) {
    if (!call.expect_args(3)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const double input = call.real(1);
    const double output = call.real(2);
    gdImage& palette = image->image();
    for (int i = 0; i < palette.colorsTotal; ++i) {
        palette.red[i] = gamma_corrected(palette.red[i], input, output);
        palette.green[i] = gamma_corrected(palette.green[i], input, output);
        palette.blue[i] = gamma_corrected(palette.blue[i], input, output);
    }
    call.returns(true);
}

}  // namespace kiv
