#include "ext/standard/encodings/base64.h"

#include "engine/module/parse_args.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/strings/byte_tables.h"

namespace kiv {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char pad = '=';
constexpr std::uint8_t stray = 0xff;

constexpr auto character_values = [] {
    std::array<std::uint8_t, byte_values> values{};
    values.fill(stray);
    for (size_t value = 0; value < alphabet.size(); ++value) values[alphabet[value]] = value;
    // A "+" that went through a query string unescaped arrives as a blank.
    values[' '] = values['+'];
    return values;
}();

// Three bytes make four characters.
void encode_unit(const char* bytes, char* characters) {
    const std::uint32_t unit = code_of(bytes[0]) << 16 | code_of(bytes[1]) << 8 | code_of(bytes[2]);
    characters[0] = alphabet[unit >> 18];
    characters[1] = alphabet[unit >> 12 & 0x3f];
    characters[2] = alphabet[unit >> 6 & 0x3f];
    characters[3] = alphabet[unit & 0x3f];
}

}  // namespace

String kiv_base64_encode(std::string_view bytes) {
    String text = String::uninitialized(checked_size((bytes.size() + 2) / 3, 4));
    char* next = text.writable().data();
    for (; bytes.size() >= 3; bytes.remove_prefix(3), next += 4) encode_unit(bytes.data(), next);
    if (!bytes.empty()) {
        std::array<char, 3> last{};
        bytes.copy(last.data(), last.size());
        encode_unit(last.data(), next);
        std::fill(next + bytes.size() + 1, next + 4, pad);
    }
    return text;
}

std::optional<String> kiv_base64_decode(std::string_view text) {
    String bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int place = 0;  // within the unit of four characters
    for (const char character : text) {
        if (character == pad && place < 2) return std::nullopt;
        if (character == pad || character == '\0') break;
        const std::uint8_t value = character_values[code_of(character)];
        if (value == stray) continue;
        bits = bits << 6 | value;
        if (place != 0) bytes += static_cast<char>(bits >> (6 - 2 * place));
        place = (place + 1) % 4;
    }
    return bytes;
}

void fn_base64_encode(Call& call) {
    String bytes;
    if (vorn_parse_args(call, "s", bytes) == Status::ok) call.returns(kiv_base64_encode(bytes));
}

void fn_base64_decode(Call& call) {
    String text;
    if (vorn_parse_args(call, "s", text) == Status::ok) call.returns_or_false(kiv_base64_decode(text));
}

}  // namespace kiv
