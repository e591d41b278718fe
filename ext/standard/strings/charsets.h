// The character sets that HTML escaping knows: their names, their characters and their entities.
#pragma once

#include <string_view>

#include "ext/standard/strings/byte_tables.h"

namespace kiv {

// Big5 stands also for GB2312 and Big5-HKSCS, whose characters are told apart by the same rule.
enum class Charset { latin1, latin9, windows_1252, utf8, big5, shift_jis, euc_jp };

// The first set of whose name this is a prefix, in any case; else Latin-1.
Charset kiv_html_charset(std::string_view name);

constexpr bool is_multibyte(Charset charset) {
    return charset >= Charset::utf8;
}

struct Character {
    std::uint32_t code;
    size_t length;
    bool is_dropped = false;  // the start of a UTF-8 sequence that an ASCII byte cut short
};

// The first character of a text that is not empty. A byte that starts no valid sequence is a character by
// itself.
Character first_character(std::string_view text, Charset charset);

// The entities of the codes from 128 to 255.
const EscapeTable& entities_of(Charset charset);

}  // namespace kiv
