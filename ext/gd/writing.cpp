// Writing images to the response or to a file, always encoded into memory first.
#include "ext/gd/encoding.h"
#include "ext/gd/functions.h"
#include "ext/gd/gd_files.h"
#include "ext/gd/wbmp_conversion.h"
#include "main/files/access.h"
#include "main/output/output.h"

namespace kiv {
namespace {

enum class Writer { gif, png, jpeg, wbmp, black_and_white_wbmp, gd, gd2 };

constexpr Long no_setting = -1;

// The lowest palette index whose red is 0, else the colour count.
int wbmp_foreground(const gdImage& image) {
    int index = 0;
    while (index < image.colorsTotal && image.red[index] != 0) ++index;
    return index;
}

std::optional<std::string> encode_gd_layout(Call& call, Writer writer, const gdImage& image) {
    if (image.sx > largest_gd_side || image.sy > largest_gd_side) {
        call.fail("%s: the image is too large for the %s format", call.name(),
                  writer == Writer::gd ? "GD" : "GD2");
        return std::nullopt;
    }
    return writer == Writer::gd ? kiv_gd_write_gd(image) : kiv_gd_write_gd2(image);
}

// None after a warning, or, silently, when libgd's encoder failed.
std::optional<std::string> encode(Call& call, Writer writer, const Resource<GdImage>& image, Long setting) {
    const gdImagePtr picture = image->get();
    switch (writer) {
        case Writer::png:
            // libgd would write nothing, and say so only to the log.
            if (picture->colorsTotal == 0) {
                call.fail("%s: no colors in palette", call.name());
                return std::nullopt;
            }
            return kiv_gd_encode(image, [&](int* size) { return gdImagePngPtr(picture, size); });
        case Writer::gif:
            return kiv_gd_encode(image, [&](int* size) { return gdImageGifPtr(picture, size); });
        case Writer::jpeg:
            return kiv_gd_encode(image, [&](int* size) { return gdImageJpegPtr(picture, size, setting); });
        case Writer::wbmp: {
            const int foreground = wbmp_foreground(*picture);
            return kiv_gd_encode(image, [&](int* size) { return gdImageWBMPPtr(picture, size, foreground); });
        }
        case Writer::black_and_white_wbmp: return kiv_gd_bw_convert(call, image, setting);
        case Writer::gd:
        case Writer::gd2: return encode_gd_layout(call, writer, *picture);
    }
    return std::nullopt;
}

// The image, then an optional file name and an optional integer, which only JPEG (its quality) and the
// black-and-white writer (its threshold) use. An empty name writes to the response when a third argument
// follows it, and is invalid without one.
void write_image(Call& call, Writer writer) {
    if (!call.expect_args(1, 3)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const String name_text = call.has(1) ? call.string(1) : String();
    const Long setting = call.integer_or(2, no_setting);
    const Path name(name_text);
    std::optional<Path> file;
    if (call.count() == 2 || (call.count() == 3 && !name_text.empty())) {
        if (!name.empty()) file = kiv_admit_path(name, OwnerCheck::file_or_directory);
        if (!file) return call.fail("%s: invalid filename '%s'", call.name(), name.shown());
    }
    const std::optional<std::string> bytes = encode(call, writer, image, setting);
    if (!bytes) return call.returns(false);
    if (file) {
        if (!kiv_gd_write_file(call, *file, name.shown(), *bytes)) return;
    } else {
        kiv_output_write(*bytes);
    }
    call.returns(true);
}

}  // namespace

void fn_imagepng(Call& call) {
    write_image(call, Writer::png);
}
void fn_imagegif(Call& call) {
    write_image(call, Writer::gif);
}
void fn_imagejpeg(Call& call) {
    write_image(call, Writer::jpeg);
}
void fn_imagewbmp(Call& call) {
    write_image(call, Writer::wbmp);
}
void fn_image2wbmp(Call& call) {
    write_image(call, Writer::black_and_white_wbmp);
}
void fn_imagegd(Call& call) {
    write_image(call, Writer::gd);
}
void fn_imagegd2(Call& call) {
    write_image(call, Writer::gd2);
}

}  // namespace kiv
