// The encodings that scripts can name. The parser itself always hands over UTF-8.
#pragma once

#include "engine/value/string.h"

namespace kiv {

struct XmlEncoding {
    const char* name;
    char32_t last_code_point;
};

inline constexpr XmlEncoding xml_latin1{"ISO-8859-1", 0xFF};
inline constexpr XmlEncoding xml_utf8{"UTF-8", 0x10FFFF};
inline constexpr XmlEncoding xml_ascii{"US-ASCII", 0x7F};

// These two ignore case, and give null when no encoding fits.
const XmlEncoding* kiv_xml_get_encoding(std::string_view name);
const XmlEncoding* kiv_xml_get_encoding_by_prefix(std::string_view prefix);

// From ISO-8859-1.
String kiv_xml_utf8_encode(std::string_view text);

// A character that the target lacks becomes "?", as does the lead byte of a malformed sequence. A stray
// continuation byte stands for itself.
String kiv_xml_utf8_decode(std::string_view text, const XmlEncoding& target);

}  // namespace kiv
