// GIF files, decoded by libgd: the first image's palette indexes, and its transparent index as a colour key.
#include <gd.h>

#include <climits>
#include <optional>

#include "engine/module/library_handle.h"
#include "ext/pdf/kit/image_readers.h"
#include "ext/standard/images/gif_frames.h"

namespace kiv {
namespace {

// An LZW code takes 3 bits at least and stands for 4096 pixels at most.
constexpr std::uint64_t most_pixels_a_byte = 4096 * 8 / 3;

}  // namespace

PdfImageRead pdf_read_gif(std::string_view data) {
    if (!data.starts_with("GIF87a") && !data.starts_with("GIF89a"))
        return PdfImageRead::refused("not a GIF file");
    // The declared size is checked first, since libgd allocates the image from it before reading a pixel.
    const std::optional<std::uint64_t> pixels = kiv_gif_first_image_pixels(data);
    if (data.size() > INT_MAX || pixels > pdf_most_image_bytes)
        return PdfImageRead::refused("the GIF image is too large");
    if (pixels > most_pixels_a_byte * data.size())
        return PdfImageRead::refused("the GIF file is too short for its size");
    const LibraryHandle<gdImage, gdImageDestroy> decoded(
        gdImageCreateFromGifPtr(static_cast<int>(data.size()), const_cast<char*>(data.data())));
    if (!decoded) return PdfImageRead::refused("the GIF file is damaged");
    const gdImage& gd = *decoded;
    if (gd.sx <= 0 || gd.sy <= 0 || gd.trueColor != 0 || gd.pixels == nullptr || gd.colorsTotal <= 0)
        return PdfImageRead::refused("the GIF file has no image");

    PdfImage image;
    image.width = gd.sx;
    image.height = gd.sy;
    image.components = 1;
    image.bits = 8;
    for (int i = 0; i < gd.colorsTotal; ++i)
        image.palette +=
            {static_cast<char>(gd.red[i]), static_cast<char>(gd.green[i]), static_cast<char>(gd.blue[i])};
    image.data.reserve(static_cast<size_t>(gd.sx) * static_cast<size_t>(gd.sy));
    for (int y = 0; y < gd.sy; ++y) {
        for (int x = 0; x < gd.sx; ++x) {
            // An index beyond the palette would be clamped by each reader in its own way: name the last
            // colour.
            const int index = gd.pixels[y][x];
            image.data += static_cast<char>(index < gd.colorsTotal ? index : gd.colorsTotal - 1);
        }
    }
    if (gd.transparent >= 0 && gd.transparent < gd.colorsTotal) image.colour_key = gd.transparent;
    return image;
}

}  // namespace kiv
