/*
 * Wraps palette images as script resources and ties brushes and tiles to them.
 */
#include "ext/gd/image.h"

#include <cassert>

namespace kiv {

GdImage::GdImage(GdImagePointer image) : image_(std::move(image)) {
    assert(image_ && !image_->trueColor && image_->pixels != nullptr);
}

void GdImage::set_brush(const GdImage& brush) {
    // libgd gets the new pointer before brush_ lets go of the old pixels, so it never holds a
    // freed brush.
    gdImageSetBrush(get(), brush.get());
    brush_ = brush.image_;
}

void GdImage::set_tile(const GdImage& tile) {
    gdImageSetTile(get(), tile.get());
    tile_ = tile.image_;
}

Value kiv_gd_image_value(GdImagePointer image) {
    return vorn_resource_add(std::make_shared<GdImage>(std::move(image)));
}

}  // namespace kiv
