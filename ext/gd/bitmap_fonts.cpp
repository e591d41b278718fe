// The bitmap fonts and the six functions that draw and measure with them.
#include "ext/gd/bitmap_fonts.h"

#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>
#include <sys/stat.h>

#include <bit>
#include <climits>
#include <cstring>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/gd/functions.h"
#include "main/files/file_stream.h"
#include "main/files/open.h"

namespace kiv {
namespace {

constexpr Long loaded_font_base = 5;

std::int32_t little_endian(std::span<const char, font_header_size> bytes, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return static_cast<std::int32_t>(value);
}

std::int32_t reversed(std::int32_t value) {
    return static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(value)));
}

// Negative fields count as 0, as the loader's product of sizes did.
std::int64_t glyph_bytes(const FontHeader& header) {
    const auto positive = [](std::int32_t v) { return std::int64_t{std::max(v, 0)}; };
    const unsigned __int128 product = static_cast<unsigned __int128>(positive(header.characters)) *
                                      positive(header.width) * positive(header.height);
    return product > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(product);
}

// Fonts 1 to 5. Asked for at the first use, since asking opens libgd.
const gdFont& built_in(Long number) {
    static const gdFontPtr fonts[] = {gdFontGetTiny(), gdFontGetSmall(), gdFontGetMediumBold(),
                                      gdFontGetLarge(), gdFontGetGiant()};
    return *fonts[number - 1];
}

// libgd's arithmetic (the range test and the glyph's offset) stays within int: it gets a font of this one
// glyph. A font with an empty cell draws nothing, and libgd is not asked to loop over it.
std::optional<gdFont> one_glyph(const gdFont& font, unsigned char c) {
    if (font.w <= 0 || font.h <= 0) return std::nullopt;
    const std::int64_t index = std::int64_t{c} - font.offset;
    if (index < 0 || index >= font.nchars) return std::nullopt;
    const std::int64_t cell = std::int64_t{font.w} * font.h;
    return gdFont{.nchars = 1, .offset = c, .w = font.w, .h = font.h, .data = font.data + index * cell};
}

bool fits_int(std::int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}

// libgd sums the position and the cell's size in int; a cell beyond that range lies outside every image.
void draw_character(gdImagePtr image, const gdFont& font, std::int64_t x, std::int64_t y, unsigned char c,
                    int colour, bool up) {
    std::optional<gdFont> glyph = one_glyph(font, c);
    if (!glyph) return;
    const bool fits =
        up ? fits_int(x + font.h) && fits_int(y - font.w) : fits_int(x + font.w) && fits_int(y + font.h);
    if (!fits || !fits_int(x) || !fits_int(y)) return;
    if (up)
        gdImageCharUp(image, &*glyph, static_cast<int>(x), static_cast<int>(y), c, colour);
    else
        gdImageChar(image, &*glyph, static_cast<int>(x), static_cast<int>(y), c, colour);
}

enum class Drawing { character, character_up, string, string_up };

template <Drawing drawing>
void fn_draw_text(Call& call) {
    if (!call.expect_args(6)) return;
    const Long number = call.integer(1);
    const Long x = call.integer(2);
    const Long y = call.integer(3);
    const String text = call.string(4);
    const Long colour = call.integer(5);
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    Resource<GdFont> loaded;
    const gdFont& font = kiv_gd_font_lookup(number, loaded);
    constexpr bool up = drawing == Drawing::character_up || drawing == Drawing::string_up;
    if constexpr (drawing == Drawing::character || drawing == Drawing::character_up) {
        const unsigned char c = text.empty() ? 0 : static_cast<unsigned char>(text.view()[0]);
        draw_character(image->get(), font, x, y, c, colour, up);
    } else {
        kiv_gd_draw_text(image->get(), font, x, y, text.view(), colour, up);
    }
    call.returns(true);
}

template <int gdFont::*field>
void fn_font_size(Call& call) {
    if (!call.expect_args(1)) return;
    Resource<GdFont> loaded;
    call.returns(Long{kiv_gd_font_lookup(call.integer(0), loaded).*field});
}

enum class Section { header, body };

void fail_reading(Call& call, DescriptorStream& stream, Section section) {
    const char* what = section == Section::header ? "header" : "body";
    call.fail("ImageFontLoad: %s while reading %s", stream.at_end() ? "end of file" : "error", what);
}

// Reads until `count` bytes are in or a read gives nothing.
String read_fully(DescriptorStream& stream, size_t count) {
    String bytes;
    while (bytes.size() < count) {
        const String piece = stream.read_up_to(count - bytes.size());
        if (piece.empty()) break;
        bytes += piece;
    }
    return bytes;
}

}  // namespace

void kiv_gd_draw_text(gdImagePtr image, const gdFont& font, std::int64_t x, std::int64_t y,
                      std::string_view text, int colour, bool up) {
    for (const char c : text.substr(0, text.find('\0'))) {
        vorn_poll_interrupt();
        draw_character(image, font, x, y, static_cast<unsigned char>(c), colour, up);
        // Up the image, too, each character takes the cell's width.
        if (up)
            y -= font.w;
        else
            x += font.w;
    }
}

std::optional<FontHeader> kiv_gd_font_header(std::span<const char, font_header_size> bytes,
                                             std::int64_t body_size) {
    FontHeader header{little_endian(bytes, 0), little_endian(bytes, 4), little_endian(bytes, 8),
                      little_endian(bytes, 12)};
    if (glyph_bytes(header) != body_size) {
        header.characters = reversed(header.characters);
        header.width = reversed(header.width);
        header.height = reversed(header.height);
        if (glyph_bytes(header) != body_size) return std::nullopt;
    }
    if (body_size > INT_MAX) return std::nullopt;
    return header;
}

GdFont::GdFont(const FontHeader& header, String glyphs) : glyphs_(std::move(glyphs)) {
    font_ = {.nchars = header.characters,
             .offset = header.first,
             .w = header.width,
             .h = header.height,
             .data = glyphs_.writable().data()};
}

const gdFont& kiv_gd_font_lookup(Long number, Resource<GdFont>& loaded) {
    if (number >= 1 && number <= 5) return built_in(number);
    if (number <= 0) return built_in(1);
    loaded = vorn_resource_find<GdFont>(number - loaded_font_base);
    return loaded ? loaded->font() : built_in(5);
}

void fn_imageloadfont(Call& call) {
    if (!call.expect_args(1)) return;
    const Path name = call.path(0);
    const OpenedStream opened = kiv_open_with_wrappers(name, "r", {.enforce_safe_mode = true});
    auto* file = dynamic_cast<FileStream*>(opened.stream.get());
    if (!file) return call.fail("ImageFontLoad: unable to open file");
    const String header_bytes = read_fully(*file, font_header_size);
    if (header_bytes.size() < font_header_size) return fail_reading(call, *file, Section::header);
    struct stat status {};
    const std::int64_t body_size = fstat(file->descriptor(), &status) == 0
                                       ? std::int64_t{status.st_size} - std::int64_t{font_header_size}
                                       : -1;
    const std::optional<FontHeader> header = kiv_gd_font_header(
        std::span<const char, font_header_size>(header_bytes.data(), font_header_size), body_size);
    if (!header) return call.fail("ImageFontLoad: error reading font");
    String glyphs = read_fully(*file, static_cast<size_t>(body_size));
    if (glyphs.size() < static_cast<size_t>(body_size)) return fail_reading(call, *file, Section::body);
    const Value font = vorn_resource_add(std::make_shared<GdFont>(*header, std::move(glyphs)));
    // Scripts get a number, not the resource, which would go with its last holder.
    vorn_resource_retain(font.as_long());
    call.returns(font.as_long() + loaded_font_base);
}

void fn_imagefontwidth(Call& call) {
    fn_font_size<&gdFont::w>(call);
}
void fn_imagefontheight(Call& call) {
    fn_font_size<&gdFont::h>(call);
}
void fn_imagechar(Call& call) {
    fn_draw_text<Drawing::character>(call);
}
void fn_imagecharup(Call& call) {
    fn_draw_text<Drawing::character_up>(call);
}
void fn_imagestring(Call& call) {
    fn_draw_text<Drawing::string>(call);
}
void fn_imagestringup(Call& call) {
    fn_draw_text<Drawing::string_up>(call);
}

}  // namespace kiv
