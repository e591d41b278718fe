// Drawing on an image: points, lines, rectangles, arcs, polygons and fills, the style, brush and tile that
// the special colours draw with, and copies between images.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/module/call.h"
#include "ext/gd/copying.h"
#include "ext/gd/flood_fill.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"
#include "ext/gd/lines.h"
#include "ext/gd/shapes.h"

namespace kiv {
namespace {

// The functions of an image and integer arguments only, which all answer true.
template <size_t count, class Draw>
void draw(Call& call, Draw operation) {
    if (!call.expect_args(count + 1)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    std::array<int, count> numbers;
    for (size_t i = 0; i < count; ++i) numbers[i] = call.integer(i + 1);
    std::apply([&](auto... arguments) { operation(image->image(), arguments...); }, numbers);
    call.returns(true);
}

// A negative angle becomes its remainder, with the sign of the division's truncation: -400 gives -40.
int arc_angle(int degrees) {
    return degrees < 0 ? degrees % 360 : degrees;
}

// Element conversion happens inside the array that was passed, so every holder of that array sees integers
// afterwards; an element that another array shares is separated first.
Long element_as_integer(Array& table, Long key) {
    ValueRef* element = table.find(key);
    if (element == nullptr) return 0;
    Value& value = vorn_separate_value(*element);
    vorn_value_to_long(value);
    return value.as_long();
}

void polygon(Call& call, bool filled) {
    if (!call.expect_args(4)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Long count = call.integer(2);
    const Long colour = call.integer(3);
    // Both forms name imagepolygon.
    if (!call[1].is_array()) return call.fail("2nd argument to imagepolygon not an array");
    const ArrayRef points = call[1].hold_table();
    const std::int64_t elements = static_cast<std::int64_t>(points->size());
    if (elements < 6) return call.fail("you must have at least 3 points in your array");
    if (elements < 2 * std::int64_t{count}) {
        return call.fail("trying to use %d points in array with only %d points", count,
                         static_cast<Long>(elements / 2));
    }
    call.returns(true);
    if (count <= 0) return;
    std::vector<gdPoint> corners(count);
    for (Long i = 0; i < count; ++i) {
        corners[i].x = element_as_integer(*points, 2 * i);
        corners[i].y = element_as_integer(*points, 2 * i + 1);
    }
    if (filled) {
        kiv_gd_filled_polygon(image->image(), corners, colour);
    } else {
        kiv_gd_polygon_outline(image->image(), corners, colour);
    }
}

// The styled colours would make libgd take a style entry as a style again, and read past the style.
int style_entry(Long colour) {
    return colour == gdStyled || colour == gdStyledBrushed ? gdTransparent : colour;
}

// An empty style is no style, so that styled drawing draws nothing; libgd would free the old one and keep it.
void clear_style(gdImage& image) {
    gdFree(image.style);
    image.style = nullptr;
    image.styleLength = 0;
    image.stylePos = 0;
}

// The destination and the source, in the order in which the function looks them up.
struct ImagePair {
    Resource<GdImage> destination;
    Resource<GdImage> source;
};

enum class LookUp { source_first, destination_first };

std::optional<ImagePair> image_pair(Call& call, LookUp order) {
    const size_t first = order == LookUp::source_first ? 1 : 0;
    Resource<GdImage> found_first = call.resource<GdImage>(first);
    if (!found_first) return {};
    Resource<GdImage> found_second = call.resource<GdImage>(1 - first);
    if (!found_second) return {};
    if (first == 0) return ImagePair{std::move(found_first), std::move(found_second)};
    return ImagePair{std::move(found_second), std::move(found_first)};
}

// imagesetbrush and imagesettile: the second image becomes what the first draws with.
template <void (GdImage::*set)(const GdImage&)>
void set_pattern(Call& call) {
    if (!call.expect_args(2)) return;
    const std::optional<ImagePair> images = image_pair(call, LookUp::destination_first);
    if (!images) return;
    ((*images->destination).*set)(*images->source);
    call.returns(true);
}

// Arguments 2 to 7 of every copy.
CopyRectangle copy_rectangle(Call& call) {
    CopyRectangle rectangle;
    rectangle.destination_x = call.integer(2);
    rectangle.destination_y = call.integer(3);
    rectangle.source_x = call.integer(4);
    rectangle.source_y = call.integer(5);
    rectangle.width = call.integer(6);
    rectangle.height = call.integer(7);
    return rectangle;
}

// imagecopymerge and imagecopymergegray; a percent outside 0..100 is taken as the nearer end.
void copy_merged(Call& call, void (*merge)(gdImage&, gdImage&, const CopyRectangle&, int)) {
    if (!call.expect_args(9)) return;
    const std::optional<ImagePair> images = image_pair(call, LookUp::source_first);
    if (!images) return;
    const CopyRectangle rectangle = copy_rectangle(call);
    const Long percent = std::clamp<Long>(call.integer(8), 0, 100);
    merge(images->destination->image(), images->source->image(), rectangle, percent);
    call.returns(true);
}

}  // namespace

void fn_imagesetpixel(Call& call) {
    draw<3>(call, [](gdImage& image, int x, int y, int colour) { gdImageSetPixel(&image, x, y, colour); });
}

void fn_imageline(Call& call) {
    draw<5>(call, kiv_gd_line);
}

void fn_imagedashedline(Call& call) {
    draw<5>(call, kiv_gd_dashed_line);
}

void fn_imagerectangle(Call& call) {
    draw<5>(call, kiv_gd_rectangle);
}

void fn_imagefilledrectangle(Call& call) {
    draw<5>(call, kiv_gd_filled_rectangle);
}

void fn_imagearc(Call& call) {
    draw<7>(call, [](gdImage& image, int cx, int cy, int width, int height, int start, int end, int colour) {
        kiv_gd_arc(image, cx, cy, width, height, arc_angle(start), arc_angle(end), colour);
    });
}

void fn_imagefill(Call& call) {
    draw<3>(call, kiv_gd_fill);
}

void fn_imagefilltoborder(Call& call) {
    draw<4>(call, kiv_gd_fill_to_border);
}

void fn_imagepolygon(Call& call) {
    polygon(call, false);
}

void fn_imagefilledpolygon(Call& call) {
    polygon(call, true);
}

// A scalar style becomes an array of one element, in the caller's variable if it was passed by reference.
void fn_imagesetstyle(Call& call) {
    if (!call.expect_args(2)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const ArrayRef style = call.array(1);
    std::vector<int> colours;
    colours.reserve(style->size());
    for (Array::Entry& element : *style) {
        Value& value = vorn_separate_value(element.value);
        vorn_value_to_long(value);
        colours.push_back(style_entry(value.as_long()));
    }
    if (colours.empty()) {
        clear_style(image->image());
    } else {
        gdImageSetStyle(image->get(), colours.data(), static_cast<int>(colours.size()));
    }
    call.returns(true);
}

void fn_imagesetbrush(Call& call) {
    set_pattern<&GdImage::set_brush>(call);
}

void fn_imagesettile(Call& call) {
    set_pattern<&GdImage::set_tile>(call);
}

void fn_imagecopy(Call& call) {
    if (!call.expect_args(8)) return;
    const std::optional<ImagePair> images = image_pair(call, LookUp::source_first);
    if (!images) return;
    kiv_gd_copy(images->destination->image(), images->source->image(), copy_rectangle(call));
    call.returns(true);
}

void fn_imagecopymerge(Call& call) {
    copy_merged(call, kiv_gd_copy_merge);
}

void fn_imagecopymergegray(Call& call) {
    copy_merged(call, kiv_gd_copy_merge_gray);
}

void fn_imagecopyresized(Call& call) {
    if (!call.expect_args(10)) return;
    const std::optional<ImagePair> images = image_pair(call, LookUp::destination_first);
    if (!images) return;
    const CopyRectangle rectangle = copy_rectangle(call);
    const Long source_width = call.integer(8);
    const Long source_height = call.integer(9);
    kiv_gd_copy_resized(images->destination->image(), images->source->image(), rectangle, source_width,
                        source_height);
    call.returns(true);
}

}  // namespace kiv
