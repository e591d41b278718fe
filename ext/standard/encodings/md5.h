// The MD5 digest of RFC 1321.
#pragma once

#include <array>

#include "engine/value/string.h"

namespace kiv {

class Md5Context {
public:
    void update(std::string_view bytes);

    // The digest as 32 lower-case hexadecimal digits. The context is used up.
    String finish();

private:
    static constexpr size_t block_size = 64;

    void transform(const char* block);

    std::array<std::uint32_t, 4> state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t length_ = 0;
    std::array<char, block_size> buffer_{};
};

String kiv_md5(std::string_view bytes);

}  // namespace kiv
