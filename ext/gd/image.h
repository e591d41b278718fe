// The image behind a "gd" resource, and the names of the module's resource types.
#pragma once

#include <gd.h>

#include <memory>

#include "engine/module/library_handle.h"
#include "engine/module/resources.h"

namespace kiv {

// The module's resource types, in the order in which it introduces them. The names are what var_dump and
// get_resource_type show.
inline constexpr const char* gd_image_type_name = "gd";
inline constexpr const char* gd_font_type_name = "gd font";
inline constexpr const char* gd_ps_font_type_name = "gd PS font";
inline constexpr const char* gd_ps_encoding_type_name = "gd PS encoding";

// Owns an image from the moment libgd returns it.
using GdImagePointer = LibraryHandle<gdImage, gdImageDestroy>;

// Always a palette image whose clipping rectangle is the whole image: the module, the text renderers and
// other modules read `pixels` and the palette arrays directly, and libgd's bounds test reads the clip.
class GdImage final : public ResourceObject {
public:
    static constexpr const char* resource_label = "Image";

    explicit GdImage(GdImagePointer image);

    const char* type_name() const override { return gd_image_type_name; }

    gdImage& image() const { return *image_; }
    gdImagePtr get() const { return image_.get(); }
    int width() const { return image_->sx; }
    int height() const { return image_->sy; }

    // libgd draws with the brush and the tile through bare pointers, so the image holds their pixels while
    // they are set. It holds the pixels and not the other resource, which holds nothing in turn: images that
    // brush or tile each other make no cycle, and an image that is its own brush costs nothing more.
    void set_brush(const GdImage& brush);
    void set_tile(const GdImage& tile);

private:
    std::shared_ptr<gdImage> image_;
    std::shared_ptr<gdImage> brush_;
    std::shared_ptr<gdImage> tile_;
};

// A new resource for a palette image.
Value kiv_gd_image_value(GdImagePointer image);

}  // namespace kiv
