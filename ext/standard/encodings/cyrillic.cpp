// Converting text between five Cyrillic code pages, always by way of KOI8-R.
#include "engine/module/call.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/strings/byte_tables.h"

namespace kiv {
namespace {

struct CodePage {
    ByteMap to_koi8;
    ByteMap from_koi8;
};

// Consecutive bytes that stand for the letters of a text.
struct Run {
    unsigned char first_byte;
    std::u16string_view letters;
};

constexpr std::u16string_view capitals = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
constexpr std::u16string_view small_letters = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";

constexpr char koi8_byte(char16_t letter) {
    constexpr std::u16string_view from_c0 =
        u"юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
    return static_cast<char>(letter == u'ё' ? 0xa3 : letter == u'Ё' ? 0xb3 : 0xc0 + from_c0.find(letter));
}

// `others` stands in for the bytes from 128 up that are no letters; the last character serves for the rest.
constexpr CodePage code_page(std::initializer_list<Run> runs, std::string_view others = " ") {
    constexpr size_t ascii_codes = 128;
    CodePage page;
    for (size_t code = ascii_codes; code < byte_values; ++code) {
        page.to_koi8.set(static_cast<char>(code), others[std::min(code - ascii_codes, others.size() - 1)]);
        page.from_koi8.set(static_cast<char>(code), ' ');
    }
    for (auto [code, letters] : runs) {
        for (const char16_t letter : letters) {
            const auto byte = static_cast<char>(code++);
            page.to_koi8.set(byte, koi8_byte(letter));
            page.from_koi8.set(koi8_byte(letter), byte);
        }
    }
    return page;
}

constexpr std::string_view box_drawing_of_866 = "                                                "
                                                "###|++++++|+++++++++-++++++++-+++++++++++++##### ";

constexpr CodePage windows_1251 =
    code_page({{0xc0, capitals}, {0xe0, small_letters}, {0xa8, u"Ё"}, {0xb8, u"ё"}}, ".");
constexpr CodePage iso_8859_5 =
    code_page({{0xb0, capitals}, {0xd0, small_letters}, {0xa1, u"Ё"}, {0xf1, u"ё"}});
constexpr CodePage mac_cyrillic =
    code_page({{0x80, capitals}, {0xdd, u"Ёёя"}, {0xe0, small_letters.substr(0, 31)}});
constexpr CodePage cp_866 = code_page(
    {{0x80, capitals}, {0xa0, small_letters.substr(0, 16)}, {0xe0, small_letters.substr(16)}, {0xf0, u"Ёё"}},
    box_drawing_of_866);

// Null for KOI8-R, which an unknown letter stands for too.
const CodePage* find_code_page(char letter, const char* role) {
    switch (ascii::to_lower(letter)) {
        case 'w': return &windows_1251;
        case 'i': return &iso_8859_5;
        case 'a':
        case 'd': return &cp_866;
        case 'm': return &mac_cyrillic;
        case 'k': return nullptr;
        default: vorn_report_error(Level::warning, "Unknown %s charset: %c", role, letter); return nullptr;
    }
}

}  // namespace

void fn_convert_cyr_string(Call& call) {
    if (!call.expect_args(3)) return;
    String text = call.string(0);
    const String from = call.string(1);
    const String to = call.string(2);
    if (const CodePage* source = find_code_page(from[0], "source")) {
        text = kiv_translate_bytes(std::move(text), source->to_koi8);
    }
    if (const CodePage* target = find_code_page(to[0], "destination")) {
        text = kiv_translate_bytes(std::move(text), target->from_koi8);
    }
    call.returns(std::move(text));
}

}  // namespace kiv
