// Parsing bracket expressions. A backslash is an ordinary byte in them.
#include "regex/brackets.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kiv::regex {
namespace {

// Turns the text of a bracket expression into a set of bytes. The entry point reads terms until it
// sees the closing bracket, and they all add to the one set it passes along: a class by way of a
// table of ranges, a named byte by way of a table of names, and a plain byte as a range of one.
// Case folding, inversion and the removal of newline then work on the complete set, in that order.
// All the parsing steps advance the same reader, and the kind of error reported depends on which
// check comes first.
struct CharacterClass {
    std::string_view name;
    std::string_view ranges;  // pairs of a first and a last member
};

// The members do not depend on the locale.
constexpr auto character_classes = std::to_array<CharacterClass>({
    {"alnum", "09AZaz"},
    {"alpha", "AZaz"},
    {"blank", "\t\t  "},
    {"cntrl", "\x01\x1f\x7f\x7f"},
    {"digit", "09"},
    {"graph", "!~"},
    {"lower", "az"},
    {"print", " ~"},
    {"punct", "!/:@[`{~"},
    {"space", "\t\r  "},
    {"upper", "AZ"},
    {"xdigit", "09AFaf"},
});

struct CharacterName {
    std::string_view name;
    char byte;
};

// clang-format off
constexpr auto character_names = std::to_array<CharacterName>({
    {"NUL", 0}, {"SOH", 1}, {"STX", 2}, {"ETX", 3}, {"EOT", 4}, {"ENQ", 5}, {"ACK", 6}, {"BEL", 7},
    {"alert", 7}, {"BS", 8}, {"backspace", 8}, {"HT", 9}, {"tab", 9}, {"LF", 10}, {"newline", 10}, {"VT", 11},
    {"vertical-tab", 11}, {"FF", 12}, {"form-feed", 12}, {"CR", 13}, {"carriage-return", 13}, {"SO", 14},
    {"SI", 15}, {"DLE", 16}, {"DC1", 17}, {"DC2", 18}, {"DC3", 19}, {"DC4", 20}, {"NAK", 21}, {"SYN", 22},
    {"ETB", 23}, {"CAN", 24}, {"EM", 25}, {"SUB", 26}, {"ESC", 27}, {"IS4", 28}, {"FS", 28}, {"IS3", 29},
    {"GS", 29}, {"IS2", 30}, {"RS", 30}, {"IS1", 31}, {"US", 31}, {"space", 32}, {"exclamation-mark", 33},
    {"quotation-mark", 34}, {"number-sign", 35}, {"dollar-sign", 36}, {"percent-sign", 37}, {"ampersand", 38},
    {"apostrophe", 39}, {"left-parenthesis", 40}, {"right-parenthesis", 41}, {"asterisk", 42},
    {"plus-sign", 43}, {"comma", 44}, {"hyphen", 45}, {"hyphen-minus", 45}, {"period", 46}, {"full-stop", 46},
    {"slash", 47}, {"solidus", 47}, {"zero", 48}, {"one", 49}, {"two", 50}, {"three", 51}, {"four", 52},
    {"five", 53}, {"six", 54}, {"seven", 55}, {"eight", 56}, {"nine", 57}, {"colon", 58}, {"semicolon", 59},
    {"less-than-sign", 60}, {"equals-sign", 61}, {"greater-than-sign", 62}, {"question-mark", 63},
    {"commercial-at", 64}, {"left-square-bracket", 91}, {"backslash", 92}, {"reverse-solidus", 92},
    {"right-square-bracket", 93}, {"circumflex", 94}, {"circumflex-accent", 94}, {"underscore", 95},
    {"low-line", 95}, {"grave-accent", 96}, {"left-brace", 123}, {"left-curly-bracket", 123},
    {"vertical-line", 124}, {"right-brace", 125}, {"right-curly-bracket", 125}, {"tilde", 126}, {"DEL", 127},
});
// clang-format on

// Bytes are ordered as signed numbers, so those from 0x80 up come before NUL.
void add_range(ByteSet& set, char first, char last) {
    // Flipping the top bit turns signed order into unsigned order: 0x80 has rank 0, NUL 128 and
    // 0x7f 255. Flipping it again gives the byte back.
    const auto rank = [](char byte) { return static_cast<unsigned char>(byte) ^ 0x80U; };
    require(rank(first) <= rank(last), RegexCode::erange);
    // The counter is wider than a byte, so a range up to 0x7f, which has rank 255, ends at 256
    // instead of wrapping round to 0 for ever.
    for (unsigned member = rank(first); member <= rank(last); ++member) set.set(member ^ 0x80U);
}

void add_byte(ByteSet& set, char byte) {
    // Where char is signed, 0xe9 would without the cast become a huge index, which the bitset
    // answers with an exception.
    set.set(static_cast<unsigned char>(byte));
}

// From after "[:".
void parse_class(PatternReader& reader, ByteSet& set) {
    require(!reader.at_end(), RegexCode::ebrack);
    // No name in the table begins another, so at most one entry can fit and the order of the
    // entries does not matter.
    const auto* const found = std::ranges::find_if(
        character_classes, [&](const CharacterClass& candidate) { return reader.sees(candidate.name); });
    require(found != character_classes.end(), RegexCode::ectype);
    reader.take(found->name.size());
    require(!reader.at_end(), RegexCode::ebrack);
    // "[:digits:]" gets past the lookup as "digit" and is refused here, because "s" follows.
    require(reader.eat(":]"), RegexCode::ectype);
    for (size_t i = 0; i < found->ranges.size(); i += 2)
        add_range(set, found->ranges[i], found->ranges[i + 1]);
}

// One byte or the name of one, and then the terminator.
char parse_named_byte(PatternReader& reader, std::string_view terminator) {
    // The find below depends on this check, as it must not come back empty-handed.
    require(reader.will_see(terminator), RegexCode::ebrack);
    const std::string_view name = reader.take(reader.rest().find(terminator));
    reader.eat(terminator);
    // A single byte names itself, so "[.-.]" gives a hyphen. An empty name is looked up like a
    // longer one and is refused.
    if (name.size() == 1) return name.front();
    const auto* const found = std::ranges::find(character_names, name, &CharacterName::name);
    require(found != character_names.end(), RegexCode::ecollate);
    return found->byte;
}

// From after "[=".
char parse_equivalence_class(PatternReader& reader) {
    require(!reader.sees("-") && !reader.sees("]"), RegexCode::ecollate);
    // With no "]" ahead the expression is unclosed; with one but no "=]", the class is at fault.
    // Swapping the two checks would blur that.
    require(reader.will_see("]"), RegexCode::ebrack);
    require(reader.will_see("=]"), RegexCode::ecollate);
    return parse_named_byte(reader, "=]");
}

char parse_symbol(PatternReader& reader) {
    // An unclosed expression ends here: the loop over terms does not test for the end of the
    // pattern, so "[abc" fails when a fourth term is wanted.
    require(!reader.at_end(), RegexCode::ebrack);
    return reader.eat("[.") ? parse_named_byte(reader, ".]") : reader.take();
}

void parse_term(PatternReader& reader, ByteSet& set) {
    // A leading hyphen and one before the "]" are handled by the caller, so this one stands where
    // a range cannot begin, as the second does in "[a-c-e]".
    require(!reader.sees("-"), RegexCode::erange);
    if (reader.eat("[:")) return parse_class(reader, set);
    if (reader.eat("[=")) return add_byte(set, parse_equivalence_class(reader));
    const char first = parse_symbol(reader);
    // In "[a-]" the hyphen is left for the caller to add as a member. In "[+--]" the first hyphen
    // makes the range and the second is its end, giving 43 to 45.
    const bool is_range = !reader.sees("-]") && reader.eat("-");
    add_range(set, first, is_range ? parse_symbol(reader) : first);
}

void add_other_cases(ByteSet& set) {
    const ByteSet members = set;
    for (size_t byte = 0; byte < byte_values; ++byte) {
        if (members[byte]) set.set(other_case(static_cast<unsigned char>(byte)));
    }
}

}  // namespace

ByteSet parse_bracket_expression(PatternReader& reader, unsigned cflags) {
    ByteSet set;
    const bool inverted = reader.eat("^");
    // In first place these are members, so "[]a]" holds "]" and "a". The loop below would
    // otherwise take the "]" for the end.
    if (reader.sees("]") || reader.sees("-")) add_byte(set, reader.take());
    while (!reader.sees("]") && !reader.sees("-]")) parse_term(reader, set);
    if (reader.eat("-")) add_byte(set, '-');
    reader.eat("]");

    // Folding must come before inversion. "[^a]" has to leave out both "a" and "A"; folding the
    // inverted set would bring "a" back as the other case of "A".
    if ((cflags & reg_icase) != 0) add_other_cases(set);
    if (inverted) set.flip();
    // Inversion lets newline in unless it was listed. A set that is not inverted keeps a newline
    // that it names.
    if (inverted && (cflags & reg_newline) != 0) set.reset('\n');
    return set;
}

unsigned char other_case(unsigned char byte) {
    return static_cast<unsigned char>(std::isupper(byte) != 0 ? std::tolower(byte) : std::toupper(byte));
}

}  // namespace kiv::regex
