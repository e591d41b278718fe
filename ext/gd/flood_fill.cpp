#include "ext/gd/flood_fill.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/bailout.h"

namespace kiv {
namespace {

// A run of a row to look at from the row it was found on: `row + direction` is the one to fill.
struct Segment {
    int row;
    int left;
    int right;
    int direction;
};

class Flood {
public:
    Flood(gdImage& image, int colour, int old_colour)
        : image_(image),
          colour_(colour),
          old_(old_colour),
          visited_(static_cast<size_t>(image.sx) * static_cast<size_t>(image.sy)) {}

    // Heckbert's seed fill, step for step as libgd writes it, with the right edge at sx - 1.
    void from(int x, int y) {
        push(y, x, x, 1);
        push(y + 1, x, x, -1);
        while (!stack_.empty()) {
            const Segment segment = stack_.back();
            stack_.pop_back();
            fill_around(segment.row + segment.direction, segment.left, segment.right, segment.direction);
        }
    }

private:
    void push(int row, int left, int right, int direction) {
        const int next = row + direction;
        if (next >= 0 && next < image_.sy) stack_.push_back({row, left, right, direction});
    }

    bool fillable(int x, int y) const { return !visited_[index(x, y)] && image_.pixels[y][x] == old_; }

    void paint(int x, int y) {
        vorn_poll_interrupt();  // a brush makes each pixel cost as much as its area
        visited_[index(x, y)] = true;
        gdImageSetPixel(&image_, x, y, colour_ == gdTiled ? tile_colour(x, y) : colour_);
    }

    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(image_.sx) + x; }

    void fill_around(int y, int x1, int x2, int direction) {
        int x = x1;
        for (; x >= 0 && fillable(x, y); --x) paint(x, y);
        bool skipping = x >= x1;
        int left = x + 1;
        if (!skipping) {
            if (left < x1) push(y, left, x1 - 1, -direction);
            x = x1 + 1;
        }
        do {
            if (!skipping) {
                for (; x < image_.sx && fillable(x, y); ++x) paint(x, y);
                push(y, left, x - 1, direction);
                if (x > x2 + 1) push(y, x2 + 1, x - 1, -direction);
            }
            skipping = false;
            for (++x; x <= x2 && !fillable(x, y); ++x) {
            }
            left = x;
        } while (x <= x2);
    }

    // libgd's gdImageTileGet: the tile's pixel under (x, y), or the image's transparent index where the tile
    // is transparent (which paints index 255 when the image has none).
    int tile_colour(int x, int y) const {
        gdImage& tile = *image_.tile;
        const int p = gdImageGetPixel(&tile, x % tile.sx, y % tile.sy);
        if (p == tile.transparent) return image_.transparent;
        return gdImageColorResolveAlpha(&image_, tile.red[p], tile.green[p], tile.blue[p], tile.alpha[p]);
    }

    gdImage& image_;
    const int colour_;
    const int old_;
    std::vector<bool> visited_;
    std::vector<Segment> stack_;
};

bool inside(const gdImage& image, int x, int y) {
    return x >= 0 && x < image.sx && y >= 0 && y < image.sy;
}

// One call of libgd's recursive routine: its row, the part of it that was filled, and how far it has got in
// looking at the row above (side -1) and then below (side 1) for spans to fill.
struct Span {
    int row;
    int left;
    int right;
    int side;
    int next;
    bool after_border;
};

}  // namespace

void kiv_gd_fill(gdImage& image, int x, int y, int colour) {
    if (colour > image.colorsTotal - 1 || !inside(image, x, y)) return;
    const int old_colour = image.pixels[y][x];
    if (colour == gdTiled ? image.tile == nullptr : colour == old_colour) return;
    Flood(image, colour, old_colour).from(x, y);
}

void kiv_gd_fill_to_border(gdImage& image, int x, int y, int border, int colour) {
    if (border < 0 || colour < 0 || colour > image.colorsTotal - 1 || border > image.colorsTotal - 1) return;
    std::vector<Span> spans;
    // Fills the row out from (x, y) to the border, and makes the span that looks at its neighbours.
    const auto fill_row = [&](int from, int row) {
        unsigned char* pixels = image.pixels[row];
        int left = -1;
        for (int i = from; i >= 0 && pixels[i] != border; --i) {
            pixels[i] = static_cast<unsigned char>(colour);
            left = i;
        }
        if (left == -1) return;
        int right = from;
        for (int i = from + 1; i < image.sx && pixels[i] != border; ++i) {
            pixels[i] = static_cast<unsigned char>(colour);
            right = i;
        }
        spans.push_back({row, left, right, -1, left, true});
    };
    fill_row(std::clamp(x, 0, image.sx - 1), std::clamp(y, 0, image.sy - 1));
    while (!spans.empty()) {
        Span& span = spans.back();
        const int row = span.row + span.side;
        if (span.next > span.right || row < 0 || row >= image.sy) {
            if (span.side == 1) {
                spans.pop_back();
            } else {
                span = {span.row, span.left, span.right, 1, span.left, true};
            }
            continue;
        }
        const int i = span.next++;
        const int c = image.pixels[row][i];
        if (span.after_border) {
            if (c != border && c != colour) {
                span.after_border = false;
                vorn_poll_interrupt();
                fill_row(i, row);  // may move the spans, so `span` is not used after it
            }
        } else if (c == border || c == colour) {
            span.after_border = true;
        }
    }
}

}  // namespace kiv
