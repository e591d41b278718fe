// The imageps functions: Type 1 fonts loaded, re-encoded, extended and slanted, strings measured and drawn
// with an anti-aliasing ramp of palette colours.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"
#include "ext/gd/type1_font.h"
#include "ext/gd/type1_text.h"
#include "ext/standard/files/whole_file.h"
#include "main/files/access.h"

namespace kiv {
namespace {

// Implements the script functions for Type 1 fonts: each checks its argument count, fetches its
// arguments and resources, and returns a value or a failure message. Loading makes a font resource
// that the other functions look up and change in place, so encoding, extend and slant persist
// between calls. Drawing is handed to kiv_t1_draw_text with a colour ramp made beforehand.
// Measuring works here in character units, through string_box for plain strings or turned_box when
// tightness or an angle is given, and is scaled to the size at the end.
constexpr size_t largest_encoding_file = 1 << 20;  // 256 names, with room for any comments

// The AFM file beside the font: its extension, or the end of its name, becomes ".afm".
std::optional<std::string> metrics_file(const Path& font) {
    std::string name(font.view());
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // The dot counts only after the last slash: "fonts/cmr10.pfb" gives "fonts/cmr10.afm", while
    // "fonts.d/cmr10" gives "fonts.d/cmr10.afm".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    name += ".afm";
    struct stat status {};
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // The admission of the font file says nothing about this second path, so it is checked by
    // itself. A refusal only means loading without metrics.
    const std::optional<Path> admitted = kiv_admit_path(Path(name), OwnerCheck::existing_file);
    if (!admitted) return std::nullopt;
    return std::string(admitted->view());
}

Value box_value(std::initializer_list<std::int64_t> values) {
    Array box;
    for (const std::int64_t v : values) box.append(Value(Long{narrowed(v)}));
    return Value(std::move(box));
}

// The string's box as a whole: blanks found at the encoding's space slot, kerning with the next character.
CharBox string_box(Type1Font& font, std::string_view text, Long space) {
    const int space_code = font.space_code();
    // The slot is -1 when no code maps to a space; it then has no width to ask for, and the
    // comparison in the loop matches no byte.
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
        // Opened at inverted extremes by the first character that is not a space, so that its
        // edges replace them all. A string that is empty or only spaces keeps no box and measures
        // as zeros.
        if (!box) box = CharBox{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        // Boxes are relative to the pen. After a character 500 wide with a kern of -20 the pen is
        // at 480, so a box from 10 to 480 reaches from 490 to 960.
        box->llx = std::min(box->llx, saturating_sum(pen, b.llx));
        box->urx = std::max(box->urx, saturating_sum(pen, b.urx));
        box->lly = std::min(box->lly, b.lly);
        box->ury = std::max(box->ury, b.ury);
        pen = saturating_sum(pen, font.width(c));
        // The last character has no successor to kern with. A space skips this step by its
        // `continue`, but the character before a space is still kerned with it.
        if (i + 1 < text.size())
            pen = saturating_sum(pen, font.kerning(c, static_cast<unsigned char>(text[i + 1])));
    }
    return box.value_or(CharBox{});
}

// Character by character, each box turned by the angle about the pen; the box always holds the origin.
CharBox turned_box(Type1Font& font, std::string_view text, Long space, Long tightness, double angle) {
    const double c = std::cos(angle * radians_per_degree);
    const double s = std::sin(angle * radians_per_degree);
    // Here a blank is the fixed byte `blank`, not the encoding's space slot, and the extra space
    // is part of its width.
    const std::int64_t blank_width = saturating_sum(space, font.width(blank));
    CharBox box;
    std::int64_t pen_x = 0;
    std::int64_t pen_y = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        vorn_poll_interrupt();
        const auto byte = static_cast<unsigned char>(text[i]);
        // A blank counts as a flat box on the baseline, so it widens the result even at the end of
        // the string.
        const CharBox b = byte == blank ? CharBox{0, 0, blank_width, 0} : font.box(byte);
        const std::int64_t width = byte == blank ? blank_width : font.width(byte);
        const std::int64_t kern = i > 0 ? font.kerning(static_cast<unsigned char>(text[i - 1]), byte) : 0;
        // All four corners are turned, since at an arbitrary angle any of them may become an
        // extreme.
        const std::int64_t corners[4][2] = {{b.llx, b.lly}, {b.urx, b.lly}, {b.urx, b.ury}, {b.llx, b.ury}};
        for (const auto& [cx, cy] : corners) {
            const auto u = static_cast<double>(cx);
            const auto v = static_cast<double>(cy);
            // Each turned corner is truncated to whole units before the pen is added. At 90
            // degrees the corner (500, 0) becomes (0, 500).
            const std::int64_t px = saturating_sum(saturating_trunc(u * c - v * s), pen_x);
            const std::int64_t py = saturating_sum(saturating_trunc(u * s + v * c), pen_y);
            box = {std::min(box.llx, px), std::min(box.lly, py), std::max(box.urx, px),
                   std::max(box.ury, py)};
        }
        const auto move = static_cast<double>(saturating_sum(saturating_sum(width, tightness), kern));
        // The pen itself moves along the turned baseline, so it needs both coordinates, each
        // truncated at every character.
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
    // The metrics file is looked for beside the admitted path, not the name the script gave.
    auto loaded = Type1Font::load(library, std::string(admitted->view()), metrics_file(*admitted));
    if (auto* font = std::get_if<std::shared_ptr<Type1Font>>(&loaded))
        return call.returns(vorn_resource_add(*font));
    // A missing file has the same message as a refused path; a file of another format has its own.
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
    const std::optional<std::string> text = kiv_read_whole_file(file, largest_encoding_file).bytes;
    // An unreadable file and one that does not parse end in the same message. The font is touched
    // only after both steps succeed, so a failure leaves its present encoding in place.
    std::optional<Type1Encoding> encoding = text ? kiv_t1_parse_encoding(*text) : std::nullopt;
    if (!encoding) return call.fail("Couldn't load encoding vector from %s", file.shown());
    auto shared = std::make_shared<const Type1Encoding>(std::move(*encoding));
    font->reencode(shared);
    // The font holds the vector; the resource only takes up an id, as it always did.
    const Value held = vorn_resource_add(std::make_shared<Type1EncodingResource>(std::move(shared)));
    vorn_resource_retain(held.as_long());
    call.returns(true);
}

// The setter is a template argument, so both functions share the argument handling. A setter's
// refusal, for a font already sized or a factor that is not finite, reaches the script as false.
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
    // The last four arguments come together or not at all; without them the text is level, with no
    // extra spacing and 4 steps.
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
    // Must precede the ramp, which uses both numbers as indexes into the image's palette arrays.
    if (!is_index(foreground) || !is_index(background)) return call.fail("Color index out of range");
    // Resolving the ramp may add colours to the palette, and this happens before the size is
    // checked.
    const Ramp ramp = kiv_t1_ramp(image->get(), foreground, background, steps);
    if (size <= 0) return call.fail("libt1 returned error %d", static_cast<int>(Type1Error::bad_parameter));
    const std::optional<PixelBox> box =
        kiv_t1_draw_text(image->get(), *font, {text.view(), size, space, tightness, angle, x, y}, ramp);
    if (!box) return call.fail("libt1 returned error %d", static_cast<int>(Type1Error::memory));
    // Only a string set as a whole, with no tightness and at least one byte, fixes extend and
    // slant; after other drawings they can still be changed.
    if (tightness == 0 && !text.empty()) font->mark_sized();
    call.returns(box_value({box->left, box->descent, box->right, box->ascent}));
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
    // Either a tightness or an angle selects the measuring by character, which also treats blanks
    // differently.
    const CharBox box = tightness != 0 || angle != 0 ? turned_box(*font, text.view(), space, tightness, angle)
                                                     : string_box(*font, text.view(), space);
    const auto scaled = [&](std::int64_t v) {
        // All four edges are rounded up, the lower ones too: at size 20, 523 gives 10.46 and so
        // 11, while -137 gives -2.74 and so -2.
        return saturating_trunc(std::ceil(static_cast<double>(size) * static_cast<double>(v) / 1000));
    };
    call.returns(box_value({scaled(box.llx), scaled(box.lly), scaled(box.urx), scaled(box.ury)}));
}

}  // namespace kiv
