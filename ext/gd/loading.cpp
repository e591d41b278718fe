// Reading images from files, URLs and strings.
#include "engine/module/call.h"
#include "ext/gd/decoding.h"
#include "ext/gd/functions.h"
#include "ext/standard/net/socket_stream.h"
#include "main/files/open.h"

namespace kiv {
namespace {

constexpr size_t part_argument_count = 5;

// Safe mode's owner test and then the base-directory test come first, as for every file that a script opens.
// A URL is read whole as a file is; only a URL can give nothing at all without the format saying so.
void create_from_file(Call& call, ImageFormat format, bool part) {
    if (!call.expect_args(part ? part_argument_count : 1)) return;
    const Path name = call.path(0);
    std::optional<Gd2Rectangle> rectangle;
    if (part) rectangle = Gd2Rectangle{call.integer(1), call.integer(2), call.integer(3), call.integer(4)};
    const String shown = kiv_url_mask_password(name.shown());
    const OpenedStream opened = kiv_open_with_wrappers(name, "rb", {.enforce_safe_mode = true});
    if (!opened) return call.fail("%s: Unable to open '%s' for reading", call.name(), shown.c_str());
    const String data = opened->read_rest();
    if (data.empty() && dynamic_cast<SocketStream*>(opened.stream.get()) != nullptr)
        return call.fail("%s: Cannot read image data", call.name());
    GdImagePointer image = kiv_gd_decode(format, data, rectangle);
    if (!image) {
        return call.fail("%s: '%s' is not a valid %s file", call.name(), shown.c_str(), format_name(format));
    }
    call.returns(kiv_gd_image_value(std::move(image)));
}

}  // namespace

void fn_imagecreatefromstring(Call& call) {
    if (!call.expect_args(1)) return;
    const String data = call.string(0);
    const std::optional<ImageFormat> format = kiv_gd_sniff_type(data);
    if (!format) return call.fail("Data is not in a recognized format.");
    GdImagePointer image = kiv_gd_decode(*format, data);
    if (!image) {
        vorn_report_error(Level::warning, "%s: Passed data is not in '%s' format", call.name(),
                          format_name(*format));
        return call.fail("Couldn't create GD Image Stream out of Data");
    }
    call.returns(kiv_gd_image_value(std::move(image)));
}

void fn_imagecreatefrompng(Call& call) {
    create_from_file(call, ImageFormat::png, false);
}
void fn_imagecreatefromgif(Call& call) {
    create_from_file(call, ImageFormat::gif, false);
}
void fn_imagecreatefromjpeg(Call& call) {
    create_from_file(call, ImageFormat::jpeg, false);
}
void fn_imagecreatefromwbmp(Call& call) {
    create_from_file(call, ImageFormat::wbmp, false);
}
void fn_imagecreatefromgd(Call& call) {
    create_from_file(call, ImageFormat::gd, false);
}
void fn_imagecreatefromgd2(Call& call) {
    create_from_file(call, ImageFormat::gd2, false);
}
void fn_imagecreatefromgd2part(Call& call) {
    create_from_file(call, ImageFormat::gd2, true);
}

}  // namespace kiv
