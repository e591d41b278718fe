#include "ext/standard/strings/charsets.h"

#include <bit>

#include "engine/core/ascii.h"

namespace kiv {
namespace {

constexpr std::pair<std::string_view, Charset> charset_names[] = {
    {"ISO-8859-1", Charset::latin1},   {"ISO-8859-15", Charset::latin9},  {"utf-8", Charset::utf8},
    {"cp1252", Charset::windows_1252}, {"BIG5", Charset::big5},           {"GB2312", Charset::big5},
    {"BIG5-HKSCS", Charset::big5},     {"Shift_JIS", Charset::shift_jis}, {"SJIS", Charset::shift_jis},
    {"EUCJP", Charset::euc_jp},        {"EUC-JP", Charset::euc_jp},
};

// Names the codes from `code` on. An empty name leaves its code without an entity.
constexpr EscapeTable with_names(EscapeTable table, int code, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        const auto byte = static_cast<char>(code++);
        if (name.empty()) {
            table.set(byte, {{&byte, 1}});
        } else {
            table.set(byte, {"&", name, ";"});
        }
    }
    return table;
}

constexpr EscapeTable latin1_entities = with_names(
    {}, 0xA0,
    {"nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
     "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
     "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
     "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
     "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
     "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
     "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
     "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
     "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
     "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"});

constexpr EscapeTable latin9_entities = [] {
    EscapeTable table = with_names(latin1_entities, 0xA4, {"euro", "yen", "Scaron", "sect", "scaron"});
    table = with_names(table, 0xB4, {""});
    table = with_names(table, 0xB8, {""});
    return with_names(table, 0xBC, {"OElig", "oelig", "Yuml"});
}();

constexpr EscapeTable windows_1252_entities = with_names(
    latin1_entities, 0x80,
    {"",       "",      "sbquo", "fnof",  "bdquo",  "hellip", "dagger", "Dagger", "circ",  "permil", "Scaron",
     "lsaquo", "OElig", "",      "",      "",       "",       "lsquo",  "rsquo",  "ldquo", "rdquo",  "bull",
     "ndash",  "mdash", "tilde", "trade", "scaron", "rsaquo", "oelig",  "",       "",      "Yuml"});

// Sequences have up to six bytes, and need not be the shortest for their code.
Character first_utf8_character(std::string_view text) {
    const unsigned char lead = code_of(text.front());
    const size_t length = std::countl_one(lead);
    if (length < 2 || length > 6) return {lead, 1};

    std::uint32_t code = lead & 0x7F >> length;
    for (size_t position = 1; position < length; ++position) {
        if (position == text.size() || code_of(text[position]) >= 0xC0) return {lead, 1};
        if (code_of(text[position]) < 0x80) return {.code = 0, .length = position, .is_dropped = true};
        code = code << 6 | (code_of(text[position]) & 0x3F);
    }
    return {code, length};
}

size_t east_asian_length(std::string_view text, Charset charset) {
    const auto within = [&](size_t position, int first, int last) {
        return position < text.size() && code_of(text[position]) >= first && code_of(text[position]) <= last;
    };
    if (charset == Charset::big5) {
        return within(0, 0xA1, 0xF9) && (within(1, 0x40, 0x7E) || within(1, 0xA1, 0xFE)) ? 2 : 1;
    }
    if (charset == Charset::shift_jis) {
        const bool leads = within(0, 0x81, 0x9F) || within(0, 0xE0, 0xEF);
        return leads && (within(1, 0x40, 0x7E) || within(1, 0x80, 0xFC)) ? 2 : 1;
    }
    if (within(0, 0x8E, 0x8E)) return within(1, 0xA1, 0xDF) ? 2 : 1;
    if (within(0, 0x8F, 0x8F)) return within(1, 0xA1, 0xFE) && within(2, 0xA1, 0xFE) ? 3 : 1;
    return within(0, 0xA1, 0xFE) && within(1, 0xA1, 0xFE) ? 2 : 1;
}

}  // namespace

Charset kiv_html_charset(std::string_view name) {
    // The prefix of every name: the first.
    if (name.empty()) return charset_names[0].second;
    for (const auto& [known_name, charset] : charset_names) {
        if (ascii::starts_with_nocase(known_name, name)) return charset;
    }
    return Charset::latin1;
}

Character first_character(std::string_view text, Charset charset) {
    if (charset == Charset::utf8) return first_utf8_character(text);
    Character character{0, is_multibyte(charset) ? east_asian_length(text, charset) : 1};
    for (const char byte : text.substr(0, character.length))
        character.code = character.code << 8 | code_of(byte);
    return character;
}

const EscapeTable& entities_of(Charset charset) {
    if (charset == Charset::latin9) return latin9_entities;
    return charset == Charset::windows_1252 ? windows_1252_entities : latin1_entities;
}

}  // namespace kiv
