// Black-and-white WBMP from images and from JPEG and PNG files.
#include "ext/gd/wbmp_conversion.h"

#include <algorithm>

#include "ext/gd/arithmetic.h"
#include "ext/gd/declared_size.h"
#include "ext/gd/decoding.h"
#include "ext/gd/encoding.h"
#include "ext/gd/functions.h"
#include "main/files/access.h"
#include "main/files/open.h"

namespace kiv {
namespace {

constexpr Long largest_file_threshold = 8;
constexpr Long file_threshold_step = 32;

// Palette components are any int that a script set, so the sum is taken in 64 bits.
std::int64_t grey_level(const gdImage& image, int index) {
    return (std::int64_t{image.red[index]} + image.green[index] + image.blue[index]) / 3;
}

enum class Purpose { image_writer, file_converter };

// White, then black, and black wherever the source's grey level is below the threshold. Null after a warning.
GdImagePointer threshold_image(Call& call, const gdImage& source, std::int64_t threshold, Purpose purpose) {
    GdImagePointer image(gdImageCreate(source.sx, source.sy));
    if (!image) {
        if (purpose == Purpose::image_writer) {
            call.fail("%s: unable to allocate temporary buffer", call.name());
        } else {
            call.fail("%s: unable to allocate destination buffer", call.name());
        }
        return nullptr;
    }
    const int white = gdImageColorAllocate(image.get(), 255, 255, 255);
    const int black = gdImageColorAllocate(image.get(), 0, 0, 0);
    if (white < 0 || black < 0) {
        call.fail("%s: unable to allocate the colors for the destination buffer", call.name());
        return nullptr;
    }
    for (int y = 0; y < source.sy; ++y) {
        for (int x = 0; x < source.sx; ++x)
            image->pixels[y][x] = grey_level(source, source.pixels[y][x]) < threshold ? black : white;
    }
    return image;
}

// Black is the foreground, and the second colour that threshold_image allocates.
std::optional<std::string> encode_black_on_white(const GdImagePointer& image) {
    constexpr int black = 1;
    return kiv_gd_encode(image, [&](int* size) { return gdImageWBMPPtr(image.get(), size, black); });
}

struct ScaledSize {
    std::int64_t width;
    std::int64_t height;
};

// The origin's aspect ratio, shrunk when it is larger than the box both ways and scaled to fit it otherwise.
ScaledSize fitted_size(int origin_width, int origin_height, Long box_width, Long box_height) {
    const double sw = origin_width, sh = origin_height;
    const double rx = sw / box_width, ry = sh / box_height;
    if (rx > 1 && ry > 1) {
        const double r = std::max(rx, ry);
        return {saturating_trunc(sw / r), saturating_trunc(sh / r)};
    }
    const double r = std::min(box_width / sw, box_height / sh);
    return {saturating_trunc(r * sw), saturating_trunc(r * sh)};
}

// A script chooses the box, so the scaled image is held to the size of the largest image that is read.
GdImagePointer new_scaled_image(const ScaledSize size) {
    if (!kiv_gd_size_is_readable(size.width, size.height)) return nullptr;
    return GdImagePointer(gdImageCreate(static_cast<int>(size.width), static_cast<int>(size.height)));
}

std::optional<Path> admit_name(const Path& name, OwnerCheck check) {
    if (name.empty()) return std::nullopt;
    return kiv_admit_path(name, check);
}

// Everything is decoded, scaled and converted before the destination is created or emptied, so a failure
// leaves an existing file as it was, and the origin may be the destination.
void convert_file(Call& call, ImageFormat format) {
    if (!call.expect_args(5)) return;
    const Path origin = call.path(0);
    const Path destination = call.path(1);
    const Long box_height = call.integer(2);
    const Long box_width = call.integer(3);
    const Long threshold = call.integer(4);
    if (threshold < 0 || threshold > largest_file_threshold)
        return call.fail("Invalid threshold value '%d' in %s", threshold, call.name());
    const std::optional<Path> admitted_origin = admit_name(origin, OwnerCheck::existing_file);
    if (!admitted_origin) return call.fail("%s: invalid origin filename '%s'", call.name(), origin.shown());
    const std::optional<Path> admitted_destination = admit_name(destination, OwnerCheck::file_or_directory);
    if (!admitted_destination)
        return call.fail("%s: invalid destination filename '%s'", call.name(), destination.shown());
    const OpenedStream opened = kiv_open_with_wrappers(*admitted_origin, "rb", {.ignore_urls = true});
    if (!opened) return call.fail("%s: unable to open '%s' for reading", call.name(), origin.shown());
    const GdImagePointer decoded = kiv_gd_decode(format, opened->read_rest());
    if (!decoded) {
        return call.fail("%s: unable to open '%s' Not a valid %s file", call.name(), origin.shown(),
                         format_name(format));
    }
    const GdImagePointer scaled =
        new_scaled_image(fitted_size(decoded->sx, decoded->sy, box_width, box_height));
    if (!scaled) return call.fail("%s: unable to allocate temporary buffer", call.name());
    gdImageCopyResized(scaled.get(), decoded.get(), 0, 0, 0, 0, scaled->sx, scaled->sy, decoded->sx,
                       decoded->sy);
    const GdImagePointer black_and_white = threshold_image(
        call, *scaled, std::int64_t{threshold} * file_threshold_step, Purpose::file_converter);
    if (!black_and_white) return;
    const std::optional<std::string> bytes = encode_black_on_white(black_and_white);
    if (!bytes) return call.returns(false);
    if (kiv_gd_write_file(call, *admitted_destination, destination.shown(), *bytes)) call.returns(true);
}

}  // namespace

std::optional<std::string> kiv_gd_bw_convert(Call& call, const Resource<GdImage>& image, Long threshold) {
    constexpr Long largest_threshold = 255;
    if (threshold < 0 || threshold > largest_threshold) {
        vorn_report_error(Level::warning, "%s: invalid threshold value '%d'. It must be between 0 and 255",
                          call.name(), threshold);
    }
    const GdImagePointer black_and_white =
        threshold_image(call, image->image(), threshold, Purpose::image_writer);
    if (!black_and_white) return std::nullopt;
    return encode_black_on_white(black_and_white);
}

void fn_jpeg2wbmp(Call& call) {
    convert_file(call, ImageFormat::jpeg);
}
void fn_png2wbmp(Call& call) {
    convert_file(call, ImageFormat::png);
}

}  // namespace kiv
