// Type 1 fonts: the face, its encoding, and the metrics and outlines of its characters.
#include "ext/gd/type1_font.h"

#include <freetype/ftfntfmt.h>
#include <freetype/t1tables.h>

#include <cmath>
#include <cstring>

namespace kiv {
namespace {

// The Adobe platform of FreeType's character maps: the encoding built into the font.
constexpr FT_UShort adobe_platform = 7;

// Glyph metrics are expressed in thousandths of the em, whatever grid the font was designed on.
constexpr double character_units_per_em = 1000;

}  // namespace

// Opens the file, lets the font own the face at once so that each later return releases it, and
// then checks the format. The constructor is private, which rules out make_shared.
std::variant<std::shared_ptr<Type1Font>, Type1Font::LoadFailure> Type1Font::load(
    FT_Library library, const std::string& file, const std::optional<std::string>& metrics) {
    FT_Face face = nullptr;
    if (const FT_Error failure = FT_New_Face(library, file.c_str(), 0, &face); failure != 0) {
        if (failure == FT_Err_Cannot_Open_Resource) return LoadFailure::not_found;
        return failure == FT_Err_Out_Of_Memory ? LoadFailure::memory : LoadFailure::not_type1;
    }
    std::shared_ptr<Type1Font> font(new Type1Font());
    font->face_.reset(face);
    // FreeType opens TrueType and other formats as well.
    const char* format = FT_Get_Font_Format(face);
    // The em check also guards the division that sets units_.
    if (format == nullptr || std::strcmp(format, "Type 1") != 0 || face->units_per_EM == 0)
        return LoadFailure::not_type1;
    // The result is not looked at: a font whose metrics file cannot be attached still loads.
    if (metrics) FT_Attach_File(face, metrics->c_str());
    // With 2048 units to the em this is 1000 / 2048, about 0.488; with 1000 it is 1.
    font->units_ = character_units_per_em / face->units_per_EM;
    return font;
}

bool Type1Font::set_extend(double factor) {
    // Zero is accepted, so code that divides by extend() has to handle it, as lay_out() does.
    if (sized_ || !std::isfinite(factor)) return false;
    extend_ = factor;
    return true;
}

bool Type1Font::set_slant(double slant) {
    if (sized_ || !std::isfinite(slant)) return false;
    slant_ = slant;
    return true;
}

void Type1Font::reencode(std::shared_ptr<const Type1Encoding> encoding) {
    encoding_ = std::move(encoding);
    // Glyphs and the space slot are cached by byte code, and a new encoding changes what each code
    // means, so both must go together with the old vector. References from glyph() end here.
    glyphs_ = {};
    space_code_.reset();
    sized_ = false;
}

// A name that the font lacks, or a font with no Adobe character map, gives index 0, the missing
// glyph. Without an encoding vector each call selects the map on the face again.
FT_UInt Type1Font::index_of(unsigned char c) const {
    FT_Face face = face_.get();
    if (encoding_) {
        return FT_Get_Name_Index(face, (*encoding_)[c].c_str());
    }
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->platform_id != adobe_platform) continue;
        if (FT_Set_Charmap(face, face->charmaps[i]) != 0) return 0;
        return FT_Get_Char_Index(face, c);
    }
    return 0;
}

// Loads a glyph on first use and keeps it. The slot is filled before loading, so a failure is kept
// too, as a zero advance with an empty outline and no box. Extend and slant are left out of what
// is stored, so changing them needs no clearing of the cache.
const Type1Glyph& Type1Font::glyph(unsigned char c) {
    std::optional<Type1Glyph>& slot = glyphs_[c];
    if (slot) return *slot;
    Type1Glyph& glyph = slot.emplace();
    glyph.index = index_of(c);
    FT_Face face = face_.get();
    if (FT_Load_Glyph(face, glyph.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        glyph.advance = static_cast<double>(face->glyph->metrics.horiAdvance) * units_;
        glyph.outline.add(face->glyph->outline, Affine{.xx = units_, .yy = units_});
        glyph.box = exact_box(glyph.outline);
    }
    return glyph;
}

double Type1Font::advance(unsigned char c) {
    return glyph(c).advance;
}

std::int64_t Type1Font::width(unsigned char c) {
    // An advance of 555 extended by 1.5 is 832.5, returned as 832.
    return saturating_trunc(glyph(c).advance * extend_);
}

std::int64_t Type1Font::kerning(unsigned char left, unsigned char right) {
    FT_Vector kern{};
    // Unscaled kerning comes in font units, which is why it passes through units_ like the advance
    // does.
    if (FT_Get_Kerning(face_.get(), glyph(left).index, glyph(right).index, FT_KERNING_UNSCALED, &kern) != 0)
        return 0;
    return saturating_trunc(static_cast<double>(kern.x) * units_ * extend_);
}

// Unslanted, the outline's box with its x extended; slanted, the box of the slanted outline.
CharBox Type1Font::box(unsigned char c) {
    const Type1Glyph& g = glyph(c);
    if (!g.box) return {};
    if (slant_ == 0) {
        return {saturating_trunc(g.box->x_min * extend_), saturating_trunc(g.box->y_min),
                saturating_trunc(g.box->x_max * extend_), saturating_trunc(g.box->y_max)};
    }
    DeviceOutline slanted;
    // The slant moves x by a share of y: with a slant of 0.2 and no extension, the point (100,
    // 700) lands at x = 240. The slanted box is therefore taken from the moved outline, and it is
    // rounded outwards where the unslanted one is truncated.
    slanted.add(g.outline, font_matrix());
    const std::optional<DeviceBox> box = exact_box(slanted);
    return {saturating_trunc(std::floor(box->x_min)), saturating_trunc(std::floor(box->y_min)),
            saturating_trunc(std::ceil(box->x_max)), saturating_trunc(std::ceil(box->y_max))};
}

int Type1Font::space_code() {
    if (!space_code_) {
        // Stored before the search, so that a font without a space is searched only once.
        space_code_ = -1;
        for (int c = 0; c < 256; ++c) {
            char name[64] = {};
            const FT_UInt index = index_of(static_cast<unsigned char>(c));
            // Index 0 is skipped because codes without a glyph map to it.
            if (index != 0 && FT_Get_Glyph_Name(face_.get(), index, name, sizeof name) == 0 &&
                std::strcmp(name, "space") == 0) {
                space_code_ = c;
                break;
            }
        }
    }
    return *space_code_;
}

// Folds both matrices and the pen into one transform. The pen goes through the font's matrix too:
// with an extend of 2, a pen of 100 moves the glyph by 200 units, so callers pass an unextended
// pen.
void Type1Font::add_outline(DeviceOutline& outline, unsigned char c, double pen, const Affine& device) {
    const Affine& d = device;
    const Affine m = font_matrix();
    // device · font matrix · (x + pen, y)
    const Affine placed{.xx = d.xx * m.xx + d.xy * m.yx,
                        .xy = d.xx * m.xy + d.xy * m.yy,
                        .yx = d.yx * m.xx + d.yy * m.yx,
                        .yy = d.yx * m.xy + d.yy * m.yy,
                        .dx = (d.xx * m.xx + d.xy * m.yx) * pen + d.dx,
                        .dy = (d.yx * m.xx + d.yy * m.yx) * pen + d.dy};
    outline.add(glyph(c).outline, placed);
}

}  // namespace kiv
