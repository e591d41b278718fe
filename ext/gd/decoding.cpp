/*
 * Turns bytes of a known format into a palette image, or null. GD, GD2 and WBMP data go to readers
 * of the module; other formats go to libgd through an in-memory context, after a check of what the
 * data declares. What libgd makes then passes through kiv_gd_palette_image.
 */
#include "ext/gd/decoding.h"

#include <climits>

#include "engine/module/library_handle.h"
#include "engine/module/library_relay.h"
#include "ext/gd/declared_size.h"
#include "ext/gd/palette_conversion.h"
#include "ext/gd/wbmp_file.h"

namespace kiv {
namespace {

// A context frees itself through its own slot.
void free_context(gdIOCtxPtr context) {
    context->gd_free(context);
}

using GdContext = LibraryHandle<gdIOCtx, free_context>;

using ContextReader = gdImagePtr (*)(gdIOCtxPtr);

ContextReader library_reader(ImageFormat format) {
    switch (format) {
        case ImageFormat::gif: return gdImageCreateFromGifCtx;
        case ImageFormat::png: return gdImageCreateFromPngCtx;
        case ImageFormat::jpeg: return gdImageCreateFromJpegCtx;
        default: return nullptr;
    }
}

// The context reads the caller's bytes and does not free them.
GdImagePointer decode_by_library(ImageFormat format, const String& data) {
    const std::string_view bytes = data;
    // The length must fit the int that libgd takes. The declared size is checked before libgd
    // allocates: a PNG header of 20000 by 20000 means 400 million pixels, above the limit of 2^27,
    // and gives null.
    if (bytes.empty() || bytes.size() > INT_MAX || kiv_gd_is_refused_unread(format, bytes)) return nullptr;
    LibraryRelay relay;
    GdImagePointer image = relay.call(data, [&] {
        // Local to the callback, so the context is freed as soon as the reader returns.
        const GdContext context(
            gdNewDynamicCtxEx(static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()), 0));
        return GdImagePointer(context ? library_reader(format)(context.get()) : nullptr);
    });
    return kiv_gd_palette_image(std::move(image));
}

}  // namespace

GdImagePointer kiv_gd_decode(ImageFormat format, const String& data,
                             const std::optional<Gd2Rectangle>& part) {
    switch (format) {
        case ImageFormat::gd: return kiv_gd_read_gd(data);
        case ImageFormat::gd2: return part ? kiv_gd_read_gd2_part(data, *part) : kiv_gd_read_gd2(data);
        case ImageFormat::wbmp: return kiv_gd_read_wbmp(data);
        default: return decode_by_library(format, data);
    }
}

}  // namespace kiv
