// The imageps functions: Type 1 fonts loaded, re-encoded, extended and slanted, strings measured and drawn
// with an anti-aliasing ramp of palette colours.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"
#include "ext/gd/type1_font.h"
#include "main/files/access.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

constexpr double radians_per_degree = std::numbers::pi / 180;
constexpr unsigned char blank = ' ';
constexpr size_t largest_encoding_file = 1 << 20;
constexpr std::int64_t tile = 512;  // image pixels each way, so that 16 steps make 2048 subpixels

std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

// The AFM file beside the font: its extension, or the end of its name, becomes ".afm".
std::optional<std::string> metrics_file(const Path& font) {
    std::string name(font.view());
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    name += ".afm";
    struct stat status {};
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const std::optional<Path> admitted = kiv_admit_path(Path(name), OwnerCheck::existing_file);
    if (!admitted) return std::nullopt;
    return std::string(admitted->view());
}

std::optional<std::string> read_small_file(const Path& name) {
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::existing_file);
    if (!admitted) return std::nullopt;
    const Descriptor file = kiv_open_admitted(*admitted, O_RDONLY);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t count = read_some(file.get(), buffer);
        if (count < 0) return std::nullopt;
        if (count == 0) return text;
        text.append(buffer, static_cast<size_t>(count));
        if (text.size() > largest_encoding_file) return std::nullopt;
    }
}

// Where each glyph of the string stands on the baseline, in character units before the font's matrix. With
// no tightness the string is set as a whole, with the space slot's width and kerning; with tightness it is
// composed a character at a time, each move divided by extend, since the font's matrix extends it again.
template <class Visit>
void lay_out(Type1Font& font, std::string_view text, Long space, Long tightness, Visit&& visit) {
    const double extend = font.extend();
    const auto unextended = [&](double v) { return extend == 0 ? 0 : v / extend; };
    double pen = 0;
    if (tightness == 0) {
        const int space_code = font.space_code();
        for (size_t i = 0; i < text.size(); ++i) {
            vorn_poll_interrupt();
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == space_code) {
                pen += font.advance(c) + unextended(space);
                continue;
            }
            visit(c, pen);
            pen += font.advance(c);
            if (i + 1 < text.size())
                pen +=
                    unextended(static_cast<double>(font.kerning(c, static_cast<unsigned char>(text[i + 1]))));
        }
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        vorn_poll_interrupt();
        const auto c = static_cast<unsigned char>(text[i]);
        if (i > 0) {
            const auto previous = static_cast<unsigned char>(text[i - 1]);
            const std::int64_t kern = font.kerning(previous, c) + (previous == blank ? space : 0) + tightness;
            pen += std::trunc(unextended(static_cast<double>(kern)));
        }
        visit(c, pen);
        pen += font.advance(c);
    }
}

struct PixelBox {
    std::int64_t left = 0, descent = 0, right = 0, ascent = 0;
};

std::int64_t floor_of(double v) {
    return saturating_trunc(std::floor(v));
}
std::int64_t ceil_of(double v) {
    return saturating_trunc(std::ceil(v));
}

struct Ramp {
    std::array<int, 16> colours{};
    int steps = 4;
    int subpixels = 2;  // each way, so that a pixel's count of covered subpixels is its grey level
};

class PsDrawing {
public:
    PsDrawing(Type1Font& font, std::string_view text, Long size, Long space, Long tightness, double angle,
              int subpixels)
        : font_(font), text_(text), space_(space), tightness_(tightness), subpixels_(subpixels) {
        const double scale = static_cast<double>(size) / 1000 * subpixels * 64;
        const double c = angle == 0 ? 1 : std::cos(angle * radians_per_degree);
        const double s = angle == 0 ? 0 : std::sin(angle * radians_per_degree);
        device_ = {.xx = scale * c, .xy = -scale * s, .yx = scale * s, .yy = scale * c};
    }

    // The rendered string's box in pixels, from its outlines.
    PixelBox box() {
        std::optional<DeviceBox> all;
        each_glyph([&](const DeviceOutline& glyph, const DeviceBox& b) {
            (void)glyph;
            if (!all) all = b;
            all->x_min = std::min(all->x_min, b.x_min);
            all->y_min = std::min(all->y_min, b.y_min);
            all->x_max = std::max(all->x_max, b.x_max);
            all->y_max = std::max(all->y_max, b.y_max);
        });
        if (!all || !std::isfinite(all->x_min + all->x_max + all->y_min + all->y_max)) return {};
        const double unit = 64.0 * subpixels_;
        return {floor_of(all->x_min / unit), floor_of(all->y_min / unit), ceil_of(all->x_max / unit),
                ceil_of(all->y_max / unit)};
    }

    // Paints the part of `box` that lies in the image, a tile at a time. False when memory ran out.
    bool draw(gdImagePtr image, const PixelBox& box, std::int64_t x, std::int64_t y, const Ramp& ramp) {
        const std::int64_t x0 = std::max<std::int64_t>(saturating_sum(x, box.left), 0);
        const std::int64_t x1 = std::min<std::int64_t>(saturating_sum(x, box.right), image->sx);
        const std::int64_t y0 = std::max<std::int64_t>(saturating_sum(y, -box.ascent), 0);
        const std::int64_t y1 = std::min<std::int64_t>(saturating_sum(y, -box.descent), image->sy);
        for (std::int64_t top = y0; top < y1; top += tile) {
            for (std::int64_t left = x0; left < x1; left += tile) {
                if (!draw_tile(image, x, y, left, std::min(left + tile, x1), top, std::min(top + tile, y1),
                               ramp))
                    return false;
            }
        }
        return true;
    }

private:
    template <class Visit>
    void each_glyph(Visit&& visit) {
        lay_out(font_, text_, space_, tightness_, [&](unsigned char c, double pen) {
            DeviceOutline glyph;
            font_.add_outline(glyph, c, pen, device_);
            if (const std::optional<DeviceBox> b = exact_box(glyph)) visit(glyph, *b);
        });
    }

    bool draw_tile(gdImagePtr image, std::int64_t x, std::int64_t y, std::int64_t x0, std::int64_t x1,
                   std::int64_t y0, std::int64_t y1, const Ramp& ramp) {
        const int n = subpixels_;
        // The tile in subpixels of the device, whose rows grow upwards from the baseline.
        const std::int64_t tx0 = (x0 - x) * n, tx1 = (x1 - x) * n;
        const std::int64_t ty0 = (y - y1) * n, ty1 = (y - y0) * n;
        const auto width = static_cast<size_t>(tx1 - tx0);
        std::vector<unsigned char> covered(width * static_cast<size_t>(ty1 - ty0));
        bool rendered = true;
        each_glyph([&](const DeviceOutline& glyph, const DeviceBox& b) {
            const std::int64_t gx0 = std::max(floor_of(b.x_min / 64), tx0);
            const std::int64_t gx1 = std::min(ceil_of(b.x_max / 64), tx1);
            const std::int64_t gy0 = std::max(floor_of(b.y_min / 64), ty0);
            const std::int64_t gy1 = std::min(ceil_of(b.y_max / 64), ty1);
            if (!rendered || gx0 >= gx1 || gy0 >= gy1) return;
            const std::optional<Raster> raster = render_window(
                kiv_gd_freetype(), glyph, static_cast<double>(gx0) * 64, static_cast<double>(gy0) * 64,
                static_cast<int>(gx1 - gx0), static_cast<int>(gy1 - gy0), Coverage::mono);
            if (!raster) {
                rendered = false;
                return;
            }
            for (int row = 0; row < raster->rows; ++row) {
                const auto tile_row = static_cast<size_t>(ty1 - gy1 + row);
                for (int column = 0; column < raster->width; ++column) {
                    covered[tile_row * width + static_cast<size_t>(gx0 - tx0 + column)] |=
                        raster->at(column, row);
                }
            }
        });
        if (!rendered) return false;
        for (std::int64_t column = x0; column < x1; ++column) {
            for (std::int64_t row = y0; row < y1; ++row) {
                int level = 0;
                for (int i = 0; i < n; ++i) {
                    const size_t line = static_cast<size_t>((row - y0) * n + i) * width;
                    for (int j = 0; j < n; ++j)
                        level += covered[line + static_cast<size_t>((column - x0) * n + j)];
                }
                if (level > 0)
                    gdImageSetPixel(image, static_cast<int>(column), static_cast<int>(row),
                                    ramp.colours[level - 1]);
            }
        }
        return true;
    }

    Type1Font& font_;
    std::string_view text_;
    Long space_;
    Long tightness_;
    int subpixels_;
    Affine device_;
};

Ramp ramp_between(gdImagePtr image, Long foreground, Long background, int steps) {
    Ramp ramp{.steps = steps, .subpixels = steps == 4 ? 2 : 4};
    const auto step = [&](const int* component, int i) {
        const double from = component[background];
        const double to = component[foreground];
        return saturating_trunc<int>(from + (to - from) / steps * (i + 1));
    };
    for (int i = 0; i < steps; ++i) {
        ramp.colours[i] =
            gdImageColorResolve(image, step(image->red, i), step(image->green, i), step(image->blue, i));
    }
    return ramp;
}

Value box_value(std::initializer_list<std::int64_t> values) {
    Array box;
    for (const std::int64_t v : values) box.append(Value(Long{narrowed(v)}));
    return Value(std::move(box));
}

// t1lib's string box: blanks found at the encoding's space slot, kerning with the next character.
CharBox string_box(Type1Font& font, std::string_view text, Long space) {
    const int space_code = font.space_code();
    const std::int64_t space_width = space_code >= 0 ? font.width(static_cast<unsigned char>(space_code)) : 0;
    std::int64_t pen = 0;
    std::optional<CharBox> box;
    for (size_t i = 0; i < text.size(); ++i) {
        vorn_poll_interrupt();
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == space_code) {
            pen = saturating_sum(pen, saturating_sum(space_width, space));
            continue;
        }
        const CharBox b = font.box(c);
        if (!box) box = CharBox{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        box->llx = std::min(box->llx, saturating_sum(pen, b.llx));
        box->urx = std::max(box->urx, saturating_sum(pen, b.urx));
        box->lly = std::min(box->lly, b.lly);
        box->ury = std::max(box->ury, b.ury);
        pen = saturating_sum(pen, font.width(c));
        if (i + 1 < text.size())
            pen = saturating_sum(pen, font.kerning(c, static_cast<unsigned char>(text[i + 1])));
    }
    return box.value_or(CharBox{});
}

// Character by character, each box turned by the angle about the pen; the box always holds the origin.
CharBox turned_box(Type1Font& font, std::string_view text, Long space, Long tightness, double angle) {
    const double c = std::cos(angle * radians_per_degree);
    const double s = std::sin(angle * radians_per_degree);
    const std::int64_t blank_width = saturating_sum(space, font.width(blank));
    CharBox box;
    std::int64_t pen_x = 0;
    std::int64_t pen_y = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        vorn_poll_interrupt();
        const auto byte = static_cast<unsigned char>(text[i]);
        const CharBox b = byte == blank ? CharBox{0, 0, blank_width, 0} : font.box(byte);
        const std::int64_t width = byte == blank ? blank_width : font.width(byte);
        const std::int64_t kern = i > 0 ? font.kerning(static_cast<unsigned char>(text[i - 1]), byte) : 0;
        const std::int64_t corners[4][2] = {{b.llx, b.lly}, {b.urx, b.lly}, {b.urx, b.ury}, {b.llx, b.ury}};
        for (const auto& [cx, cy] : corners) {
            const auto u = static_cast<double>(cx);
            const auto v = static_cast<double>(cy);
            const std::int64_t px = saturating_sum(saturating_trunc(u * c - v * s), pen_x);
            const std::int64_t py = saturating_sum(saturating_trunc(u * s + v * c), pen_y);
            box = {std::min(box.llx, px), std::min(box.lly, py), std::max(box.urx, px),
                   std::max(box.ury, py)};
        }
        const auto move = static_cast<double>(saturating_sum(saturating_sum(width, tightness), kern));
        pen_x = saturating_sum(pen_x, saturating_trunc(move * c));
        pen_y = saturating_sum(pen_y, saturating_trunc(move * s));
    }
    return box;
}

}  // namespace

void fn_imagepsloadfont(Call& call) {
    if (!call.expect_args(1)) return;
    const Path name = call.path(0);
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::existing_file);
    if (!admitted) return call.fail("Couldn't find the font file");
    FT_Library library = kiv_gd_freetype();
    if (library == nullptr) return call.fail("An unknown error occurred in t1lib");
    auto loaded = Type1Font::load(library, std::string(admitted->view()), metrics_file(*admitted));
    if (auto* font = std::get_if<std::shared_ptr<Type1Font>>(&loaded))
        return call.returns(vorn_resource_add(*font));
    switch (std::get<Type1Font::LoadFailure>(loaded)) {
        case Type1Font::LoadFailure::not_found: return call.fail("Couldn't find the font file");
        case Type1Font::LoadFailure::memory: return call.fail("Memory allocation fault in t1lib");
        case Type1Font::LoadFailure::not_type1: return call.fail("Couldn't load the font");
    }
}

void fn_imagepsfreefont(Call& call) {
    if (!call.expect_args(1)) return;
    const Resource<Type1Font> font = call.resource<Type1Font>(0);
    if (!font) return;
    font.close();
    call.returns(true);
}

void fn_imagepsencodefont(Call& call) {
    if (!call.expect_args(2)) return;
    const Path file = call.path(1);
    const Resource<Type1Font> font = call.resource<Type1Font>(0);
    if (!font) return;
    const std::optional<std::string> text = read_small_file(file);
    std::optional<Type1Encoding> encoding = text ? kiv_t1_parse_encoding(*text) : std::nullopt;
    if (!encoding) return call.fail("Couldn't load encoding vector from %s", file.shown());
    auto shared = std::make_shared<const Type1Encoding>(std::move(*encoding));
    font->reencode(shared);
    // The font holds the vector; the resource only takes up an id, as it always did.
    const Value held = vorn_resource_add(std::make_shared<Type1EncodingResource>(std::move(shared)));
    vorn_resource_retain(held.as_long());
    call.returns(true);
}

template <bool (Type1Font::*change)(double)>
void fn_change_font(Call& call) {
    if (!call.expect_args(2)) return;
    const Resource<Type1Font> font = call.resource<Type1Font>(0);
    if (!font) return;
    const double factor = call.real(1);
    call.returns(((*font).*change)(factor));
}

void fn_imagepsextendfont(Call& call) {
    fn_change_font<&Type1Font::set_extend>(call);
}
void fn_imagepsslantfont(Call& call) {
    fn_change_font<&Type1Font::set_slant>(call);
}

void fn_imagepstext(Call& call) {
    if (call.count() != 8 && call.count() != 12) return call.wrong_arg_count();
    const String text = call.string(1);
    const Long size = call.integer(3);
    const Long foreground = call.integer(4);
    const Long background = call.integer(5);
    const Long x = call.integer(6);
    const Long y = call.integer(7);
    const bool more = call.count() == 12;
    const Long space = more ? call.integer(8) : 0;
    const Long tightness = more ? call.integer(9) : 0;
    const double angle = more ? call.real(10) : 0;
    const Long steps = more ? call.integer(11) : 4;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    const Resource<Type1Font> font = call.resource<Type1Font>(2);
    if (!font) return;
    if (steps != 4 && steps != 16)
        return call.fail("Invalid value %d as number of steps for antialiasing", steps);
    const auto is_index = [](Long c) { return c >= 0 && c < gdMaxColors; };
    if (!is_index(foreground) || !is_index(background)) return call.fail("Color index out of range");
    const Ramp ramp = ramp_between(image->get(), foreground, background, steps);
    if (size <= 0) return call.fail("libt1 returned error %d", static_cast<int>(Type1Error::bad_parameter));
    PsDrawing drawing(*font, text.view(), size, space, tightness, angle, ramp.subpixels);
    const PixelBox box = drawing.box();
    if (!drawing.draw(image->get(), box, x, y, ramp))
        return call.fail("libt1 returned error %d", static_cast<int>(Type1Error::memory));
    if (tightness == 0 && !text.empty()) font->mark_sized();
    call.returns(box_value({box.left, box.descent, box.right, box.ascent}));
}

void fn_imagepsbbox(Call& call) {
    if (call.count() != 3 && call.count() != 6) return call.wrong_arg_count();
    const bool more = call.count() == 6;
    const Long space = more ? call.integer(3) : 0;
    const Long tightness = more ? call.integer(4) : 0;
    const double angle = more ? call.real(5) : 0;
    const Resource<Type1Font> font = call.resource<Type1Font>(1);
    if (!font) return;
    const String text = call.string(0);
    const Long size = call.integer(2);
    const CharBox box = tightness != 0 || angle != 0 ? turned_box(*font, text.view(), space, tightness, angle)
                                                     : string_box(*font, text.view(), space);
    const auto scaled = [&](std::int64_t v) {
        return saturating_trunc(std::ceil(static_cast<double>(size) * static_cast<double>(v) / 1000));
    };
    call.returns(box_value({scaled(box.llx), scaled(box.lly), scaled(box.urx), scaled(box.ury)}));
}

}  // namespace kiv
