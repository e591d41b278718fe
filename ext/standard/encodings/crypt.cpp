// The classic DES crypt with its salt of two characters, and no other.
#include "ext/standard/encodings/crypt.h"

#include <crypt.h>

#include "engine/module/constants.h"
#include "engine/module/parse_args.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/math/random.h"

namespace kiv {
namespace {

constexpr std::string_view salt_alphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t significant_key_bytes = 8;

using Salt = std::array<char, 2>;

char salt_character(int bits) {
    return salt_alphabet[bits & 0x3f];
}

Salt random_salt() {
    const Long bits = kiv_rand();
    return {salt_character(bits), salt_character(bits >> 6)};
}

// The library refuses a byte outside the alphabet, so it gets the character with the same six bits.
char into_alphabet(char byte) {
    int bits = static_cast<signed char>(byte);
    if (bits > 'Z') bits -= 'a' - 'Z' - 1;
    if (bits > '9') bits -= 'A' - '9' - 1;
    return salt_character(bits - '.');
}

std::optional<String> hash_password(const String& password, Salt salt) {
    const std::array<char, 3> setting{into_alphabet(salt[0]), into_alphabet(salt[1]), '\0'};
    // Cut here, because the library refuses a very long key rather than ignore its tail.
    const char* hash = ::crypt(password.substr(0, significant_key_bytes).c_str(), setting.data());
    if (hash == nullptr || hash[0] == '*') return std::nullopt;
    return String::concat({{salt.data(), salt.size()}, hash + salt.size()});
}

}  // namespace

void fn_crypt(Call& call) {
    String password;
    String given;
    if (vorn_parse_args(call, "s|s", password, given) != Status::ok) return;
    const Salt salt = given[0] == '\0' ? random_salt() : Salt{given[0], given.size() > 1 ? given[1] : '$'};
    call.returns_or_false(hash_password(password, salt));
}

void kiv_crypt_startup() {
    vorn_register_long_constants({
        {"CRYPT_SALT_LENGTH", std::tuple_size_v<Salt>},
        {"CRYPT_STD_DES", 1},
        {"CRYPT_EXT_DES", 0},
        {"CRYPT_MD5", 0},
        {"CRYPT_BLOWFISH", 0},
    });
}

}  // namespace kiv
