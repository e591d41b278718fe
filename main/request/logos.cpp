// Each logo is a framed badge, drawn from the lettering below.
#include "main/request/logos.h"

#include <array>

namespace kiv {
namespace {

using namespace std::string_view_literals;

constexpr size_t badge_width = 88;
constexpr size_t badge_height = 31;
constexpr size_t dot_size = 3;

using Lettering = std::array<std::string_view, 7>;

struct Badge {
    Lettering lettering;
    std::string_view palette;  // red, green and blue of the ground and of the ink
    size_t file_size;
};

// clang-format off
constexpr std::array<Badge, 3> badges{{
    {{"#...#..#.......",
      "#..#...........",
      "#.#....#..#...#",
      "##.....#..#...#",
      "#.#....#..#...#",
      "#..#...#...#.#.",
      "#...#..#....#.."}, "\xcc\xcc\xff\x22\x22\x66"sv, 2962},
    {{"..#....#..#...#",
      ".#.#...#...#..#",
      "#...#..#....#.#",
      "#...#..#.....##",
      "#...#..#....#.#",
      "...........#..#",
      ".......#..#...#"}, "\xff\xee\xaa\x99\x22\x22"sv, 3074},
    {{"#...#.................",
      "#...#.................",
      "#...#..###..#.##.####.",
      "#...#.#...#.##...#...#",
      "#...#.#...#.#....#...#",
      ".#.#..#...#.#....#...#",
      "..#....###..#....#...#"}, "\x22\x44\x44\xee\xee\xee"sv, 4440},
}};
// clang-format on

bool is_inked(const Lettering& lettering, size_t x, size_t y) {
    if (x == 0 || y == 0 || x == badge_width - 1 || y == badge_height - 1) return true;
    const size_t left = (badge_width - lettering.front().size() * dot_size) / 2;
    const size_t top = (badge_height - lettering.size() * dot_size) / 2;
    if (x < left || y < top) return false;
    const size_t column = (x - left) / dot_size;
    const size_t row = (y - top) / dot_size;
    return row < lettering.size() && column < lettering[row].size() && lettering[row][column] == '#';
}

// With this size every code is one byte, as long as the decoder's table is cleared before it outgrows that.
// Clearing it at each row does, so the pixels are their own codes.
constexpr char minimum_code_size = 7;
constexpr char clear_code = '\x80';
constexpr char end_code = '\x81';

String pixel_codes(const Lettering& lettering) {
    String codes;
    for (size_t y = 0; y < badge_height; ++y) {
        codes += clear_code;
        for (size_t x = 0; x < badge_width; ++x) codes += static_cast<char>(is_inked(lettering, x, y));
    }
    return codes += end_code;
}

constexpr size_t longest_sub_block = 255;

void append_sub_blocks(String& file, std::string_view data) {
    for (size_t start = 0; start < data.size(); start += longest_sub_block) {
        const std::string_view block = data.substr(start, longest_sub_block);
        file += static_cast<char>(block.size());
        file += block;
    }
    file += '\0';
}

// Ends the file with a comment of blanks that brings it to its size.
void finish(String& file, size_t size) {
    constexpr std::string_view comment_introducer = "\x21\xfe";
    constexpr char trailer = ';';
    file += comment_introducer;
    const size_t room = size - file.size() - 2;  // less the comment's terminator and the trailer
    const size_t length_bytes = (room + longest_sub_block) / (longest_sub_block + 1);
    append_sub_blocks(file, String().append(room - length_bytes, ' '));
    file += trailer;
}

}  // namespace

String kiv_logo_image(Logo logo) {
    constexpr std::array<char, 4> dimension_bytes{badge_width, 0, badge_height, 0};
    constexpr std::string_view two_color_screen = "\x80\0\0"sv;
    constexpr std::string_view image_at_origin = ",\0\0\0\0"sv;
    constexpr std::string_view no_local_palette = "\0"sv;

    const Badge& badge = badges.at(static_cast<size_t>(logo));
    const std::string_view dimensions(dimension_bytes.data(), dimension_bytes.size());
    String file = String::concat({"GIF89a", dimensions, two_color_screen, badge.palette, image_at_origin,
                                  dimensions, no_local_palette});
    file += minimum_code_size;
    append_sub_blocks(file, pixel_codes(badge.lettering));
    finish(file, badge.file_size);
    return file;
}

}  // namespace kiv
