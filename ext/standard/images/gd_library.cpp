// libgd's functions that the modules call, and where its own messages go.
#include "ext/standard/images/gd_library.h"

#include <gd.h>
#include <gd_errors.h>

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "engine/module/library_relay.h"
#include "main/errors/error_log.h"

namespace kiv {
namespace {

constexpr size_t longest_message = 1024;

const char* priority_label(int priority) {
    switch (priority) {
        case GD_ERROR: return "GD Error: ";
        case GD_WARNING: return "GD Warning: ";
        case GD_NOTICE: return "GD Notice: ";
        case GD_INFO: return "GD Info: ";
        default: return "GD Debug: ";
    }
}

// libgd calls this in the middle of its work, so the line is only logged, and a bailout while logging waits
// in the relay until libgd has returned. libgd ends its messages with a newline, which the log adds itself.
[[gnu::format(printf, 2, 0)]] void log_library_error(int priority, const char* format, va_list arguments) {
    char text[longest_message];
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    if (length < 0) return;
    std::string line(priority_label(priority));
    std::string_view message(text, std::min(static_cast<size_t>(length), sizeof text - 1));
    while (message.ends_with('\n')) message.remove_suffix(1);
    line.append(message);
    if (LibraryRelay* relay = LibraryRelay::innermost()) {
        relay->note([&] { kiv_log_error_line(line); });
    } else {
        kiv_log_error_line(line);
    }
}

// Without this, libgd would write to standard error.
bool route_library_errors() {
    gdSetErrorMethod(log_library_error);
    return true;
}

}  // namespace

KIV_DEFERRED_LIBRARY(gd_library, "libgd.so.3", route_library_errors, gdFontGetGiant, gdFontGetLarge,
                     gdFontGetMediumBold, gdFontGetSmall, gdFontGetTiny, gdFree, gdImageBoundsSafe,
                     gdImageChar, gdImageCharUp, gdImageColorAllocate, gdImageColorClosest,
                     gdImageColorClosestHWB, gdImageColorDeallocate, gdImageColorExact, gdImageColorResolve,
                     gdImageColorResolveAlpha, gdImageCopyResized, gdImageCreate, gdImageCreateFromGifCtx,
                     gdImageCreateFromGifPtr, gdImageCreateFromJpegCtx, gdImageCreateFromPngCtx,
                     gdImageCreateTrueColor, gdImageDestroy, gdImageGetPixel, gdImageGifPtr, gdImageInterlace,
                     gdImageJpegPtr, gdImagePaletteCopy, gdImagePngPtr, gdImageSetBrush, gdImageSetPixel,
                     gdImageSetStyle, gdImageSetTile, gdImageTrueColorToPalette, gdImageWBMPPtr,
                     gdNewDynamicCtxEx, gdSetErrorMethod)

}  // namespace kiv
