// getimagesize: the size and kind of an image file or URL, and a JPEG's application segments.
#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/images/functions.h"
#include "ext/standard/images/image_size.h"
#include "main/files/open.h"

namespace kiv {
namespace {

// Key 3 is ready to paste into an HTML image tag.
Array size_array(const ImageSize& size) {
    const Long width = static_cast<Long>(size.width);
    const Long height = static_cast<Long>(size.height);
    Array result;
    result.append(width);
    result.append(height);
    result.append(static_cast<Long>(size.kind));
    result.append(
        String::concat({"width=\"", long_to_text(width), "\" height=\"", long_to_text(height), "\""}));
    if (size.bits != 0) result.set("bits", static_cast<Long>(size.bits));
    if (size.channels != 0) result.set("channels", static_cast<Long>(size.channels));
    return result;
}

Array segment_array(const std::vector<AppSegment>& segments) {
    Array info;
    for (const AppSegment& segment : segments) {
        info.set(String::concat({"APP", long_to_text(static_cast<Long>(segment.number))}), segment.bytes);
    }
    return info;
}

}  // namespace

// The info argument is emptied before the file is opened. The segments go into it only once the file has been
// read, since the warnings of the open can run a handler that changes it.
void fn_getimagesize(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const bool wants_segments = call.has(1);
    if (wants_segments) call.writable(1) = Array();
    const Path name = call.path(0);

    const OpenedStream opened = kiv_open_with_wrappers(name, "rb", {.enforce_safe_mode = true});
    if (!opened) {
        if (!opened.refused_url) {
            vorn_report_error(Level::warning, "%s: Unable to open '%s' for reading.", call.name(),
                              kiv_url_mask_password(name.shown()).c_str());
        }
        return call.returns(false);
    }
    // As a resource for as long as it is read, which uses up an id as scripts can see.
    const Value handle = vorn_resource_add(opened.stream);

    std::vector<AppSegment> segments;
    const ImageSizeReading reading =
        kiv_read_image_size(*opened.stream, wants_segments ? &segments : nullptr);
    if (wants_segments) call.writable(1) = segment_array(segments);

    using enum ImageSizeReading::Problem;
    if (reading.problem == read_error) return call.fail("%s: Read error!", call.name());
    if (reading.problem == corrupted_png)
        vorn_report_error(Level::warning, "PNG file corrupted by ASCII conversion");
    if (reading.size) call.returns(size_array(*reading.size));
}

}  // namespace kiv
