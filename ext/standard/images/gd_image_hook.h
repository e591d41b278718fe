// How a module finds the libgd image behind a "gd" resource without including the GD module, the only one
// that knows its class. The GD module fills the hook in at start-up, so without that module it stays empty; a
// module that starts earlier looks at it when it is called.
#pragma once

#include <gd.h>

#include <memory>

#include "engine/core/unit_state.h"
#include "engine/module/call.h"

namespace kiv {

// The image, and the resource that keeps it alive while the caller reads it.
struct HeldGdImage {
    std::shared_ptr<ResourceObject> owner;
    const gdImage* image = nullptr;
};

struct GdImageHook {
    // The argument at `position` as an "Image" resource; empty after the standard resource warning.
    HeldGdImage (*find)(const Call& call, size_t position) = nullptr;
};

inline constinit ProcessLocal<GdImageHook> gd_image_hook;

}  // namespace kiv
