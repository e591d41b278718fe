// TrueType text: the font and glyph caches, and the renderer that lays a string out and draws it.
#include "ext/gd/ttf_text.h"

#include <freetype/ftoutln.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"
#include "engine/module/library_handle.h"
#include "ext/gd/arithmetic.h"
#include "ext/gd/freetype_library.h"
#include "ext/gd/mru_cache.h"
#include "ext/gd/outline_raster.h"

namespace kiv {
namespace {

// The caches nest, fonts holding glyphs and glyphs holding bitmaps, so these limits multiply: 6 ×
// 120 × 8 is 5760 bitmaps, each of at most 1024 one-byte pixels.
constexpr size_t open_fonts = 6;
constexpr size_t glyphs_per_font = 120;
constexpr size_t bitmaps_per_glyph = 8;
constexpr std::int64_t largest_kept_bitmap = 1024;  // pixels, as a glyph of some 30 points has

constexpr std::int64_t pixel = 64;

// The low six bits cleared: the multiple of 64 at or below, negative numbers included.
constexpr std::int64_t floor_pixel(std::int64_t v) {
    // -1 gives -64, where dividing by 64 and multiplying back would give 0.
    return v & ~std::int64_t{63};
}

// A glyph's whole raster with the pen at one sub-pixel position, which decides every pixel of it.
struct TtfBitmap {
    std::int64_t x_phase = 0;  // 64ths of a pixel
    std::int64_t y_phase = 0;
    Raster raster;
};

// Found again by code and grey together, because the kept bitmaps hold one kind of coverage only.
// The metrics and the advance serve the layout, which is done unrotated; the box and the outline
// serve the drawing and are rotated.
struct TtfGlyph {
    Long code = 0;
    bool grey = false;
    FT_BBox metrics{};  // of the unrotated outline
    FT_Pos advance = 0;
    std::int64_t x_min = 0;  // the rotated box, widened by a pixel each way
    std::int64_t y_min = 0;
    std::int64_t width = 0;  // of the raster, in pixels
    std::int64_t rows = 0;
    DeviceOutline outline;  // rotated, about the glyph's origin
    MruCache<TtfBitmap> bitmaps{bitmaps_per_glyph};
};

// One face at one size and angle. Another size or angle of the same file is another entry, so the
// glyphs kept here never need rescaling or turning.
struct TtfFont {
    std::string key;
    double size = 0;
    double angle = 0;
    double sine = 0;
    double cosine = 0;
    FT_Matrix rotation{};
    LibraryHandle<FT_FaceRec_, FT_Done_Face> face;
    // These three point into the face and live only as long as it does; null where the font has no
    // such map.
    FT_CharMap unicode = nullptr;
    FT_CharMap big5 = nullptr;
    FT_CharMap roman = nullptr;
    MruCache<TtfGlyph> glyphs{glyphs_per_font};
};

struct TtfState {
    MruCache<TtfFont> fonts{open_fonts};
};

ProcessLocal<TtfState> ttf;

// Coordinates are 64ths of a pixel with y upwards, and the fraction is dropped: x = 640, y = 0 at
// 30 degrees gives 554.26, so 554.
std::int64_t rotated_x(const TtfFont& font, double x, double y) {
    return saturating_trunc(x * font.cosine - y * font.sine);
}

std::int64_t rotated_y(const TtfFont& font, double x, double y) {
    return saturating_trunc(x * font.sine + y * font.cosine);
}

// Null on failure, with `error` set to the message for the script. The face is handed to the font
// as soon as it is open, so every later return closes it.
std::unique_ptr<TtfFont> open_font(FT_Library library, const TtfText& request, const char*& error) {
    auto font = std::make_unique<TtfFont>();
    font->key = request.font_key;
    font->size = request.size;
    font->angle = request.angle;
    font->sine = std::sin(request.angle);
    font->cosine = std::cos(request.angle);
    FT_Face face = nullptr;
    if (const FT_Error failure = FT_New_Face(library, font->key.c_str(), 0, &face); failure != 0) {
        error = failure == FT_Err_Cannot_Open_Resource ? "Could not find/open font" : "Could not read font";
        return nullptr;
    }
    font->face.reset(face);
    // FreeType raises sizes below one point to one point.
    if (FT_Set_Char_Size(face, 0, saturating_trunc<FT_F26Dot6>(request.size * 64), 72, 72) != 0) {
        error = "Could not set character size";
        return nullptr;
    }
    // The loop does not stop at a match, so the last map of each kind wins: a font listing
    // platform 0 first and platform 3, encoding 1 later ends up with the latter.
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap map = face->charmaps[i];
        if (((map->platform_id == 3 || map->platform_id == 2) && map->encoding_id == 1) ||
            map->platform_id == 0)
            font->unicode = map;
        else if (map->platform_id == 3 && map->encoding_id == 4)
            font->big5 = map;
        else if (map->platform_id == 1 && map->encoding_id == 0)
            font->roman = map;
    }
    if (!font->unicode && !font->big5 && !font->roman) {
        error = "Unable to find a CharMap that I can handle";
        return nullptr;
    }
    // FreeType's matrices are 16.16 fixed point, where 1.0 is 65536. This is the same rotation
    // that rotated_x and rotated_y make, which keeps the outlines in line with the pen.
    const auto fixed = [](double v) { return saturating_trunc<FT_Fixed>(v * 65536); };
    font->rotation = {.xx = fixed(font->cosine),
                      .xy = -fixed(font->sine),
                      .yx = fixed(font->sine),
                      .yy = fixed(font->cosine)};
    return font;
}

// Without a Unicode map, codes up to 160 prefer the roman map and the rest go to big5, which fits
// next_character: it makes two-byte codes only from a first byte of 161 or more. Index 0 is the
// font's missing glyph, which load_glyph loads like any other. Codes are cut to 16 bits, so 65601
// looks up 65.
FT_UInt glyph_index(const TtfFont& font, Long code) {
    FT_CharMap map = font.unicode;
    if (!map) map = code <= 160 && font.roman ? font.roman : font.big5;
    if (!map || FT_Set_Charmap(font.face.get(), map) != 0) return 0;
    return FT_Get_Char_Index(font.face.get(), static_cast<FT_ULong>(code & 0xffff));
}

std::unique_ptr<TtfGlyph> load_glyph(const TtfFont& font, Long code, bool grey, const char*& error) {
    auto glyph = std::make_unique<TtfGlyph>();
    glyph->code = code;
    glyph->grey = grey;
    FT_Face face = font.face.get();
    // Hinting fits an outline to the upright pixel grid, which means nothing once the outline is
    // turned.
    const FT_Int32 hinting = font.angle == 0 ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING;
    // Embedded bitmaps are refused because everything after this needs an outline to rotate and
    // rasterise.
    if (FT_Load_Glyph(face, glyph_index(font, code), hinting | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        error = "TT_Load_Glyph problem";
        return nullptr;
    }
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    // The bearing is the top edge above the baseline, so a bearing of 640 and a height of 768 put
    // yMin at -128, two pixels below it.
    glyph->metrics = {.xMin = m.horiBearingX,
                      .yMin = m.horiBearingY - m.height,
                      .xMax = m.horiBearingX + m.width,
                      .yMax = m.horiBearingY};
    glyph->advance = m.horiAdvance;
    if (font.angle != 0) FT_Outline_Transform(&face->glyph->outline, &font.rotation);
    // The face has one glyph slot, which the next load overwrites, so the points are copied out.
    glyph->outline.add(face->glyph->outline, Affine{});

    // The window's start and size are both rounded to whole pixels; without this margin the
    // rounding could cut off the glyph's edge.
    const double left = static_cast<double>(glyph->metrics.xMin) - pixel;
    const double bottom = static_cast<double>(glyph->metrics.yMin) - pixel;
    const double right = static_cast<double>(glyph->metrics.xMax) + pixel;
    const double top = static_cast<double>(glyph->metrics.yMax) + pixel;
    // After a rotation any of the four corners may be the outermost, so all are turned before the
    // extremes are taken.
    const std::int64_t xs[] = {rotated_x(font, left, bottom), rotated_x(font, right, bottom),
                               rotated_x(font, right, top), rotated_x(font, left, top)};
    const std::int64_t ys[] = {rotated_y(font, left, bottom), rotated_y(font, right, bottom),
                               rotated_y(font, right, top), rotated_y(font, left, top)};
    const auto [x_min, x_max] = std::ranges::minmax(xs);
    const auto [y_min, y_max] = std::ranges::minmax(ys);
    glyph->x_min = x_min;
    glyph->y_min = y_min;
    // The span rounded to the nearest pixel, plus one: 640 gives 736 / 64 = 11 pixels.
    glyph->width = (x_max - x_min + 96) / pixel;
    glyph->rows = (y_max - y_min + 96) / pixel;
    return glyph;
}

// The palette index that a pixel takes when a glyph's coverage `level` (0 to 4) falls on it. Kept for one
// call only: the palette may change between calls.
class Blends {
public:
    Blends(gdImagePtr image, Long colour) : image_(image), colour_(colour) {
        // -1 marks a blend not yet made, as 0 is a valid palette index.
        for (auto& row : cached_) row.fill(-1);
    }

    unsigned char at(int level, unsigned char background) {
        short& cached = cached_[level][background];
        if (cached < 0) cached = mixed(level, background);
        return static_cast<unsigned char>(cached);
    }

private:
    short mixed(int level, unsigned char background) const {
        // A negative colour is an index to be set without blending: -5 writes 5 at any level and
        // over any background.
        if (colour_ < 0) return static_cast<unsigned char>(-colour_);
        const auto blend = [&](const int* component) {
            // Level 1 of a component 200 over 100 gives (200 + 300) / 4 = 125.
            const std::int64_t value =
                (std::int64_t{level} * component[colour_] + std::int64_t{4 - level} * component[background]) /
                4;
            return static_cast<int>(value);  // lies between two ints
        };
        // This may add a colour to the palette, or settle for the closest one when the palette is
        // full. The result therefore depends on the order in which blends are first asked for,
        // which is why the painting order matters.
        const int index =
            gdImageColorResolve(image_, blend(image_->red), blend(image_->green), blend(image_->blue));
        return static_cast<unsigned char>(index);
    }

    gdImagePtr image_;
    Long colour_;
    std::array<std::array<short, 256>, 5> cached_{};
};

// x and y run along the unrotated lines in 64ths of a pixel, y upwards. The rotated pair is worked
// out afresh before each glyph and is stale in between.
struct Pen {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t xo = 0;  // the pen rotated
    std::int64_t yo = 0;
};

// The image pixels [x0, x1) × [y0, y1) of the glyph.
std::optional<Raster> rendered(FT_Library library, const TtfGlyph& glyph, const TtfText& request,
                               const Pen& pen, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                               std::int64_t y1) {
    // Image pixels turned into the outline's own space: with x0 = 12, request.x = 10 and the pen
    // at 100, the left edge is 768 - 640 - 100 = 28.
    const double left = static_cast<double>(pixel * x0 - pixel * request.x - pen.xo);
    // Image rows grow downwards and y1 is exclusive, so the window's lowest row is y1 - 1; the row
    // request.y rests on the baseline of an unmoved pen.
    const double bottom = static_cast<double>(-pixel * (y1 - 1) + pixel * request.y - pen.yo);
    return render_window(library, glyph.outline, left, bottom, static_cast<int>(x1 - x0),
                         static_cast<int>(y1 - y0), glyph.grey ? Coverage::grey : Coverage::mono);
}

// The raster's pixels from (x0, y0) on, bottom row first and each row from the left, as the blends are made.
void paint(gdImagePtr image, const Raster& raster, std::int64_t x0, std::int64_t y0, bool grey,
           Blends& blends) {
    for (int row = raster.rows - 1; row >= 0; --row) {
        unsigned char* line = image->pixels[y0 + row];
        for (int column = 0; column < raster.width; ++column) {
            const unsigned char coverage = raster.at(column, row);
            // Grey rounds to the nearest quarter: 31 gives 0, 32 gives 1, 128 gives 2 and 255
            // gives 4. Mono is either nothing or the full 4.
            const int level = grey ? (coverage * 4 + 127) / 255 : coverage * 4;
            if (level == 0) continue;
            // The background is whatever the pixel holds now, so a glyph that overlaps an earlier
            // one blends over it.
            unsigned char& index = line[x0 + column];
            index = blends.at(level, index);
        }
    }
}

// A small glyph that lies wholly in the image is rasterised once for each sub-pixel position of the pen; any
// other only where it meets the image, a band at a time.
bool draw_glyph(FT_Library library, gdImagePtr image, TtfGlyph& glyph, const TtfText& request, const Pen& pen,
                Blends& blends) {
    // The pen and the box are rounded separately and then added. The window thus keeps its place
    // relative to the pen for as long as the pen's sub-pixel phase is the same, which is what lets
    // a kept bitmap be used again.
    const std::int64_t column =
        request.x + (floor_pixel(pen.xo + 32) + floor_pixel(glyph.x_min + 32)) / pixel;
    // The glyph's bottom row, as y is turned over here; the top follows from the number of rows.
    const std::int64_t row = request.y - (floor_pixel(pen.yo + 32) + floor_pixel(glyph.y_min + 32)) / pixel;
    const std::int64_t top = row - glyph.rows + 1;
    const bool whole = column >= 0 && column + glyph.width <= image->sx && top >= 0 && row < image->sy;
    // `whole` comes first: it holds both sides to the image's size before they are multiplied.
    if (whole && glyph.width * glyph.rows <= largest_kept_bitmap) {
        // Pens at 100 and 164 both have phase 4, and both give a window starting 28 from the pen,
        // before the box's own offset.
        const std::int64_t x_phase = (pen.xo + 32) & 63;
        const std::int64_t y_phase = (pen.yo + 32) & 63;
        const TtfBitmap* bitmap = glyph.bitmaps.get(
            [&](const TtfBitmap& b) { return b.x_phase == x_phase && b.y_phase == y_phase; },
            [&]() -> std::unique_ptr<TtfBitmap> {
                std::optional<Raster> raster =
                    rendered(library, glyph, request, pen, column, column + glyph.width, top, row + 1);
                if (!raster) return nullptr;
                return std::make_unique<TtfBitmap>(TtfBitmap{x_phase, y_phase, std::move(*raster)});
            });
        if (!bitmap) return false;
        paint(image, bitmap->raster, column, top, glyph.grey, blends);
        return true;
    }
    const std::int64_t x0 = std::max<std::int64_t>(column, 0);
    const std::int64_t x1 = std::min<std::int64_t>(column + glyph.width, image->sx);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(row + 1, image->sy);
    // A glyph wholly off the image is no failure: the pen must still advance and the box still
    // grow.
    if (x0 >= x1 || y0 >= y1) return true;
    const std::int64_t band_width = std::min(x1 - x0, widest_window);
    // A glyph 1000 pixels wide is drawn 4194 rows at a time. One too wide for a single window goes
    // row by row, so that each row is finished from left to right before the one above it, the
    // same order in which paint would take the whole glyph.
    const std::int64_t band_rows =
        band_width < x1 - x0 ? 1 : std::max<std::int64_t>(largest_window / band_width, 1);
    // `bottom` is exclusive and moves up the image; the last band is cut short at y0.
    for (std::int64_t bottom = y1; bottom > y0; bottom -= band_rows) {
        const std::int64_t band_top = std::max(bottom - band_rows, y0);
        for (std::int64_t from = x0; from < x1; from += band_width) {
            vorn_poll_interrupt();
            const std::int64_t to = std::min(from + band_width, x1);
            const std::optional<Raster> raster =
                rendered(library, glyph, request, pen, from, to, band_top, bottom);
            if (!raster) return false;
            paint(image, *raster, from, band_top, glyph.grey, blends);
        }
    }
    return true;
}

// Needs `at` inside the text and moves it on by at least one byte, on which the caller's loop
// relies. Without a Unicode map, bytes 164 and 64 make 164 × 256 + 64 = 42048; a lead byte that
// ends the text stands alone.
Long next_character(const TtfFont& font, std::string_view text, size_t& at) {
    if (font.unicode) return kiv_ttf_utf8_decode(text, at);
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const Long first = byte(at++);
    if (first < 161 || at >= text.size()) return first;
    return first * 256 + byte(at++);
}

}  // namespace

Long kiv_ttf_utf8_decode(std::string_view text, size_t& at) {
    const std::string_view rest = text.substr(at);
    // Beyond the end this reads as 0, which is no digit, semicolon or continuation byte, so
    // cut-off sequences fail the tests below without a length check.
    const auto byte = [&](size_t i) { return i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0u; };
    const auto continues = [&](size_t i) { return (byte(i) & 0xc0) == 0x80; };
    if (rest.starts_with("&#")) {
        // A reference has at most five digits; a sixth is read only to turn it down. "&#8364;"
        // gives 8364 and moves on by 3 + 4 bytes, while "&#123456;" falls through and yields its
        // '&' as a plain character.
        size_t digits = 0;
        Long code = 0;
        while (digits < 6 && byte(2 + digits) >= '0' && byte(2 + digits) <= '9')
            code = code * 10 + static_cast<Long>(byte(2 + digits++) - '0');
        if (digits <= 5 && byte(2 + digits) == ';') {
            at += 3 + digits;
            return code;
        }
    }
    const unsigned first = byte(0);
    // Bytes C3 A9 give (3 << 6) | 41 = 233.
    if (first >= 0xc0 && first <= 0xdf && continues(1)) {
        at += 2;
        return static_cast<Long>(((first & 0x1f) << 6) | (byte(1) & 0x3f));
    }
    // Bytes E2 82 AC give 8192 + 128 + 44 = 8364.
    if (first >= 0xe0 && first <= 0xef && continues(1) && continues(2)) {
        at += 3;
        return static_cast<Long>(((first & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f));
    }
    // Anything else, four-byte sequences and stray bytes included, counts byte by byte as its own
    // code.
    at += 1;
    return static_cast<Long>(first);
}

// Gives the four corners or an error message. A null image only measures. When a later glyph
// fails, those already painted stay on the image.
std::variant<TtfCorners, const char*> kiv_ttf_render(gdImagePtr image, const TtfText& request) {
    FT_Library library = kiv_gd_freetype();
    if (library == nullptr) return "Failure to initialize font engine";
    const char* error = nullptr;
    TtfFont* font = ttf->fonts.get(
        [&](const TtfFont& f) {
            return f.key == request.font_key && f.size == request.size && f.angle == request.angle;
        },
        [&] { return open_font(library, request, error); });
    if (!font) return error;

    const std::string_view text = request.text.substr(0, request.text.find('\0'));
    // Either a negative size or a negative colour turns smoothing off.
    const bool grey = request.size >= 0 && request.colour >= 0;
    // A colour outside -255 to 255 is measured but not drawn; Blends relies on this range for its
    // palette index.
    const bool draws = image != nullptr && request.colour <= 255 && request.colour >= -255;
    std::optional<Blends> blends;
    if (draws) blends.emplace(image, request.colour);
    // In 64ths of a pixel: 20 pixels per em give 20 × 1.05 × 64 = 1344.
    const std::int64_t line_height = saturating_trunc(font->face->size->metrics.y_ppem * 1.05 * 64);

    Pen pen;
    FT_BBox box{};
    bool first = true;
    for (size_t at = 0; at < text.size();) {
        vorn_poll_interrupt();
        // A carriage return only goes back to the start and a newline only moves down, so text
        // after a bare newline goes on at the same x.
        if (text[at] == '\r') {
            pen.x = 0;
            ++at;
            continue;
        }
        if (text[at] == '\n') {
            // Lines stay on whole pixels: from 0 with a line height of 1344, -1376 is lowered to
            // -1408, 22 pixels down.
            pen.y = floor_pixel(pen.y - line_height - 32);
            ++at;
            continue;
        }
        pen.xo = rotated_x(*font, static_cast<double>(pen.x), static_cast<double>(pen.y));
        pen.yo = rotated_y(*font, static_cast<double>(pen.x), static_cast<double>(pen.y));
        const Long code = next_character(*font, text, at);
        TtfGlyph* glyph =
            font->glyphs.get([&](const TtfGlyph& g) { return g.code == code && g.grey == grey; },
                             [&] { return load_glyph(*font, code, grey, error); });
        if (!glyph) return error;
        if (draws && !draw_glyph(library, image, *glyph, request, pen, *blends))
            return "Could not create glyph container";
        const FT_BBox& m = glyph->metrics;
        if (first) {
            box = m;
            first = false;
        } else {
            // The box is kept unrotated. Only glyphs at the start of a line can move its left
            // edge, and only those on the first line its top; the bottom and the right edge take
            // the pen's position into account.
            if (pen.x == 0) box.xMin = std::min(box.xMin, m.xMin);
            box.yMin = std::min<FT_Pos>(box.yMin, pen.y + m.yMin);
            box.xMax = std::max<FT_Pos>(box.xMax, pen.x + m.xMax);
            if (pen.y == 0) box.yMax = std::max(box.yMax, m.yMax);
        }
        pen.x += glyph->advance;
    }

    // Lower left, lower right, upper right, upper left. Turning the finished box keeps its sides
    // along the text, so at an angle the corners are not those of an upright rectangle.
    const FT_Pos corners[4][2] = {
        {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    // For empty text the box is all zeros, so every corner comes out as (request.x, request.y).
    TtfCorners result{};
    for (int i = 0; i < 4; ++i) {
        const auto cx = static_cast<double>(corners[i][0]);
        const auto cy = static_cast<double>(corners[i][1]);
        // The division truncates towards zero: 100 gives 132 / 64 = 2 and -100 gives -68 / 64 =
        // -1.
        result[2 * i] = request.x + (rotated_x(*font, cx, cy) + 32) / pixel;
        result[2 * i + 1] = request.y - (rotated_y(*font, cx, cy) + 32) / pixel;
    }
    return result;
}

size_t kiv_ttf_open_fonts() {
    // Asks for the state without using the cache itself, and counts no fonts when there is none
    // yet.
    TtfState* state = ttf.if_used();
    return state ? state->fonts.size() : 0;
}

}  // namespace kiv
