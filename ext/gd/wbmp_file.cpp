#include "ext/gd/wbmp_file.h"

#include "engine/core/bailout.h"
#include "ext/gd/declared_size.h"

namespace kiv {
namespace {

constexpr unsigned past_the_end = 0xff;  // the library reads end of file as -1, all bits set: white pixels

}  // namespace

// A pixel is a bit, 1 for white, the first the highest; each row fills whole bytes.
GdImagePointer kiv_gd_read_wbmp(std::string_view data) {
    const std::optional<WbmpHeader> header = kiv_gd_wbmp_header(data);
    if (!header || !kiv_gd_size_is_readable(header->width, header->height)) return nullptr;
    GdImagePointer image(gdImageCreate(header->width, header->height));
    if (!image) return nullptr;
    const int white = gdImageColorAllocate(image.get(), 255, 255, 255);
    const int black = gdImageColorAllocate(image.get(), 0, 0, 0);
    size_t at = header->pixels_at;
    for (int y = 0; y < header->height; ++y) {
        unsigned char* row = image->pixels[y];
        for (int x = 0; x < header->width; x += 8) {
            const unsigned byte = at < data.size() ? static_cast<unsigned char>(data[at++]) : past_the_end;
            for (int bit = 0; bit < 8 && x + bit < header->width; ++bit) {
                row[x + bit] = static_cast<unsigned char>((byte >> (7 - bit) & 1) != 0 ? white : black);
            }
        }
        vorn_poll_interrupt();
    }
    return image;
}

}  // namespace kiv
