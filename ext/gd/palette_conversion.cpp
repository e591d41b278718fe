/*
 * Turns a full-colour image into a palette image by one of two routes. A first pass collects the
 * distinct colours and gives up once there are too many; if they fit, a second pass copies the
 * pixels into a new palette image, and if not, libgd converts the image in place. A null or
 * palette image goes straight through.
 */
#include "ext/gd/palette_conversion.h"

#include <unordered_map>

#include "engine/core/errors.h"

namespace kiv {
namespace {

// The colours in order of appearance, or none when there are more than a palette holds.
std::optional<std::vector<int>> distinct_colours(const gdImage& image) {
    std::unordered_map<int, int> seen;
    std::vector<int> colours;
    for (int y = 0; y < image.sy; ++y) {
        for (int x = 0; x < image.sx; ++x) {
            const int colour = image.tpixels[y][x];
            // A run of one colour costs a single look at the map.
            if (!colours.empty() && colour == colours.back()) continue;
            if (!seen.try_emplace(colour, static_cast<int>(colours.size())).second) continue;
            // The size is tested before the push, so 256 colours still fit and the 257th ends the
            // search.
            if (colours.size() == gdMaxColors) return std::nullopt;
            colours.push_back(colour);
        }
    }
    return colours;
}

// libgd's own converter would move even a handful of colours, so an image that fits a palette is copied.
GdImagePointer exact_palette_image(const gdImage& source, const std::vector<int>& colours) {
    GdImagePointer image(gdImageCreate(source.sx, source.sy));
    if (!image) return nullptr;
    std::unordered_map<int, int> index;
    for (const int colour : colours) {
        const int at = image->colorsTotal++;
        image->red[at] = gdTrueColorGetRed(colour);
        image->green[at] = gdTrueColorGetGreen(colour);
        image->blue[at] = gdTrueColorGetBlue(colour);
        image->alpha[at] = gdTrueColorGetAlpha(colour);
        image->open[at] = 0;
        index.emplace(colour, at);
        if (colour == source.transparent) {
            image->alpha[at] = gdAlphaTransparent;
            image->transparent = at;
        }
    }
    // The first colour collected has index 0 and is that of the first pixel, so the pair starts
    // out matched. at() cannot miss, since the colours came from these same pixels.
    int last_colour = colours.empty() ? 0 : colours.front();
    int last_index = 0;
    for (int y = 0; y < source.sy; ++y) {
        for (int x = 0; x < source.sx; ++x) {
            const int colour = source.tpixels[y][x];
            if (colour != last_colour) {
                last_colour = colour;
                last_index = index.at(colour);
            }
            image->pixels[y][x] = static_cast<unsigned char>(last_index);
        }
    }
    image->interlace = source.interlace;
    return image;
}

}  // namespace

GdImagePointer kiv_gd_palette_image(GdImagePointer image) {
    if (!image || !image->trueColor) return image;
    if (const std::optional<std::vector<int>> colours = distinct_colours(*image))
        return exact_palette_image(*image, *colours);
    if (!gdImageTrueColorToPalette(image.get(), 1, gdMaxColors)) return nullptr;
    return image;
}

}  // namespace kiv
