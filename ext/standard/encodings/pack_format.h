// The format codes that pack and unpack share.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/ascii.h"
#include "engine/value/number_text.h"

namespace kiv {

struct PackCode {
    enum class Kind { text, hex, integer, real, gap, back, seek, unknown };

    Kind kind = Kind::unknown;
    size_t size = 0;  // of one repetition, for the numbers and the gap
    bool is_signed = false;
    bool is_big_endian = false;

    // How far the byte at `position` is shifted within the number.
    size_t shift_of(size_t position) const { return 8 * (is_big_endian ? size - 1 - position : position); }
};

// The machine's own order is little-endian, and its integers have four bytes.
constexpr PackCode pack_code(char letter) {
    using enum PackCode::Kind;
    switch (letter) {
        case 'a':
        case 'A': return {text};
        case 'h':
        case 'H': return {hex};
        case 'c':
        case 'C': return {integer, 1, letter == 'c'};
        case 's':
        case 'S':
        case 'v':
        case 'n': return {integer, 2, letter == 's', letter == 'n'};
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'V':
        case 'N': return {integer, 4, true, letter == 'N'};
        case 'f': return {real, sizeof(float)};
        case 'd': return {real, sizeof(double)};
        case 'x': return {gap, 1};
        case 'X': return {back};
        case '@': return {seek};
        default: return {};
    }
}

struct PackItem {
    char letter;
    PackCode code;
    std::optional<size_t> count;  // none for "*"

    char padding() const { return letter == 'A' ? ' ' : '\0'; }
};

// Takes a letter and its count off the front of a format that is not empty.
inline PackItem take_pack_item(std::string_view& format) {
    PackItem item{format.front(), pack_code(format.front()), 1};
    format.remove_prefix(1);
    if (format.starts_with('*')) {
        item.count.reset();
        format.remove_prefix(1);
    } else if (!format.empty() && ascii::is_digit(format.front())) {
        const Reading<Long> count = read_long(format);
        item.count = count.value;
        format.remove_prefix(count.length);
    }
    return item;
}

}  // namespace kiv
