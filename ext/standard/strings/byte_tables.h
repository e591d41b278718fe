// Tables with an entry for each byte value, which let a pass over a text cost one look-up for each byte.
#pragma once

#include <algorithm>
#include <array>
#include <numeric>

#include "engine/value/string.h"

namespace kiv {

inline constexpr size_t byte_values = 256;

constexpr unsigned char code_of(char byte) {
    return static_cast<unsigned char>(byte);
}

class ByteSet {
public:
    constexpr ByteSet() = default;

    constexpr explicit ByteSet(std::string_view members) {
        for (const char byte : members) add(byte);
    }

    constexpr void add(char byte) { flags_[code_of(byte)] = true; }

    // The bounds may be signed or unsigned codes.
    constexpr void add_range(int first, int last) {
        for (int code = first; code <= last; ++code) add(static_cast<char>(code));
    }

    constexpr bool contains(char byte) const { return flags_[code_of(byte)]; }

    // The first position from `start` on that holds a member, or no member; else the size of the text.
    size_t find_member(std::string_view text, size_t start = 0) const {
        while (start < text.size() && !contains(text[start])) ++start;
        return start;
    }

    size_t skip_members(std::string_view text, size_t start = 0) const {
        while (start < text.size() && contains(text[start])) ++start;
        return start;
    }

private:
    std::array<bool, byte_values> flags_{};
};

// The bytes of a character list, in which "a..z" is a range. Each malformed range gives a warning.
ByteSet kiv_char_mask(const String& list);

// Gives each byte another; at first, itself.
class ByteMap {
public:
    constexpr ByteMap() { std::iota(targets_.begin(), targets_.end(), 0); }

    // Over the shorter of the two. A byte that is listed twice takes its last target.
    constexpr ByteMap(std::string_view from, std::string_view to) : ByteMap() {
        for (size_t i = 0; i < std::min(from.size(), to.size()); ++i) set(from[i], to[i]);
    }

    constexpr void set(char from, char to) { targets_[code_of(from)] = code_of(to); }
    constexpr char operator()(char byte) const { return static_cast<char>(targets_[code_of(byte)]); }

private:
    std::array<unsigned char, byte_values> targets_{};
};

// The same String when no byte changes.
String kiv_translate_bytes(String text, const ByteMap& map);

// Gives some bytes an escape of two to eight bytes; the others stand for themselves.
class EscapeTable {
public:
    constexpr EscapeTable() {
        lengths_.fill(1);
        for (size_t code = 0; code < byte_values; ++code) texts_[code][0] = static_cast<char>(code);
    }

    constexpr void set(char byte, std::initializer_list<std::string_view> pieces) {
        std::uint8_t length = 0;
        for (const std::string_view piece : pieces) {
            for (const char next : piece) texts_[code_of(byte)].at(length++) = next;
        }
        lengths_[code_of(byte)] = length;
    }

    constexpr bool escapes(char byte) const { return lengths_[code_of(byte)] > 1; }

    constexpr std::string_view operator[](char byte) const {
        return {texts_[code_of(byte)].data(), lengths_[code_of(byte)]};
    }

    // The same String when no byte has an escape.
    String apply(const String& text) const;

private:
    String apply_to_long(const String& text) const;
    static String with_room(std::string_view escaped);

    static constexpr size_t longest = 8;

    std::array<std::array<char, longest>, byte_values> texts_{};
    std::array<std::uint8_t, byte_values> lengths_{};
};

}  // namespace kiv
