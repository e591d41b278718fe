// Converting between UTF-8 and the one-byte encodings.
#include "ext/xml/encodings.h"

#include <algorithm>
#include <array>

#include "engine/core/ascii.h"

namespace kiv {
namespace {

// The order decides what a prefix selects.
constexpr std::array kiv_xml_encodings{&xml_latin1, &xml_utf8, &xml_ascii};

constexpr unsigned continuation_mark = 0x80;
constexpr unsigned two_byte_mark = 0xC0;
constexpr unsigned three_byte_mark = 0xE0;
constexpr unsigned four_byte_mark = 0xF0;
constexpr unsigned payload_bits = 6;
constexpr unsigned payload_mask = 0x3F;

// By the length of a sequence: its lead byte's mark, and the least code point that needs so many bytes.
struct SequenceForm {
    unsigned mark;
    char32_t least;
};

// The length itself is the index, so the first two forms are fillers that read_character never
// looks up.
constexpr std::array<SequenceForm, 5> sequence_forms{
    {{}, {}, {two_byte_mark, 0x80}, {three_byte_mark, 0x800}, {four_byte_mark, 0x10000}}};

struct Character {
    char32_t code_point;
    size_t length;
};

bool is_ascii(char c) {
    // Without the cast, a signed char of 0xE9 would be negative and pass for ASCII.
    return static_cast<unsigned char>(c) < continuation_mark;
}

// A lax reading would let "\xC0\xA7" turn into a quote after the text was escaped.
Character read_character(std::string_view text) {
    // The text must not be empty. A malformed sequence uses up its lead byte alone, so the bytes
    // after it are read afresh.
    constexpr Character malformed{'?', 1};
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < two_byte_mark) return {lead, 1};
    const size_t length = lead >= four_byte_mark ? 4 : lead >= three_byte_mark ? 3 : 2;
    if (text.size() < length) return malformed;
    // Takes the mark off the lead; each follower then adds six bits. For "\xC3\xA9" that is 0xC3 -
    // 0xC0 = 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code_point = lead - sequence_forms[length].mark;
    for (const char c : text.substr(1, length - 1)) {
        const auto follower = static_cast<unsigned char>(c);
        if ((follower & ~payload_mask) != continuation_mark) return malformed;
        code_point = code_point << payload_bits | (follower & payload_mask);
    }
    return code_point < sequence_forms[length].least ? malformed : Character{code_point, length};
}

}  // namespace

// No name in the table begins another, so a full name finds its own entry. The comparison then
// refuses a mere part, such as "UTF".
const XmlEncoding* kiv_xml_get_encoding(std::string_view name) {
    const XmlEncoding* encoding = kiv_xml_get_encoding_by_prefix(name);
    return encoding != nullptr && ascii::equal_nocase(encoding->name, name) ? encoding : nullptr;
}

// "U" fits two names and gives UTF-8, which stands before US-ASCII. An empty prefix gives
// ISO-8859-1.
const XmlEncoding* kiv_xml_get_encoding_by_prefix(std::string_view prefix) {
    for (const XmlEncoding* encoding : kiv_xml_encodings) {
        if (ascii::starts_with_nocase(encoding->name, prefix)) return encoding;
    }
    return nullptr;
}

String kiv_xml_utf8_encode(std::string_view text) {
    // Each byte from 0x80 up becomes two, so this size is exact and the result needs no
    // truncation.
    const size_t wide_count = text.size() - std::ranges::count_if(text, is_ascii);
    String result = String::uninitialized(checked_sum(text.size(), wide_count));
    char* out = result.writable().data();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!is_ascii(c)) *out++ = static_cast<char>(two_byte_mark | byte >> payload_bits);
        *out++ = is_ascii(c) ? c : static_cast<char>(continuation_mark | (byte & payload_mask));
    }
    return result;
}

String kiv_xml_utf8_decode(std::string_view text, const XmlEncoding& target) {
    // This compares addresses, so the target must be xml_utf8 itself and not a copy. UTF-8 then
    // goes back as it came, malformed sequences included.
    if (&target == &xml_utf8 || std::ranges::all_of(text, is_ascii)) return text;
    // Each round of the loop writes one byte and takes at least one, so the size of the text is
    // enough.
    String result = String::uninitialized(text.size());
    const std::span<char> bytes = result.writable();
    size_t length = 0;
    while (!text.empty()) {
        const Character character = read_character(text);
        const bool fits = character.code_point <= target.last_code_point;
        bytes[length++] = fits ? static_cast<char>(character.code_point) : '?';
        text.remove_prefix(character.length);
    }
    result.truncate(length);
    return result;
}

}  // namespace kiv
