// Bytes as hexadecimal digits.
#pragma once

#include "engine/value/string.h"

namespace kiv {

inline constexpr std::string_view hex_digits = "0123456789abcdef";

// Two digits a byte, the high one first.
inline String bytes_to_hex(std::string_view bytes) {
    String text = String::uninitialized(checked_size(bytes.size(), 2));
    char* next = text.writable().data();
    for (const unsigned char byte : bytes) {
        *next++ = hex_digits[byte >> 4];
        *next++ = hex_digits[byte & 0xf];
    }
    return text;
}

}  // namespace kiv
