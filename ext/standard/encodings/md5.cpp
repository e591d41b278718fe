/*
 * Computes MD5 digests over input that may arrive in pieces. The update step gathers bytes in a
 * 64-byte buffer and runs the block transform whenever it fills, so the four state words cover the
 * whole blocks seen so far. The finish step sends its padding and the message length through the
 * same path, which leaves the buffer at a block boundary before the state is turned into text.
 */
#include "ext/standard/encodings/md5.h"

#include <bit>

#include "ext/standard/encodings/hex.h"

namespace kiv {
namespace {

static_assert(std::endian::native == std::endian::little, "words are copied from and to bytes as they are");

// The integer parts of 2^32 * |sin(step + 1)|.
constexpr std::array<std::uint32_t, 64> sines{
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int rotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

std::uint32_t mix(size_t round, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    switch (round) {
        case 0: return d ^ (b & (c ^ d));
        case 1: return c ^ (d & (b ^ c));
        case 2: return b ^ c ^ d;
        default: return c ^ (b | ~d);
    }
}

// The step runs on from 0 to 63 and need not restart in each round, since a stride times 16
// vanishes modulo 16. Step 17 is in round 1 and reads word (1 + 5 * 17) % 16 = 6.
size_t word_for(size_t round, size_t step) {
    constexpr size_t strides[] = {1, 5, 3, 7};
    constexpr size_t starts[] = {0, 1, 5, 0};
    return (starts[round] + strides[round] * step) % 16;
}

}  // namespace

void Md5Context::transform(const char* block) {
    std::array<std::uint32_t, 16> words;
    std::memcpy(words.data(), block, block_size);
    // These are copies: the old state must survive the loop to be added at the end.
    auto [a, b, c, d] = state_;
#pragma GCC unroll 64
    for (size_t step = 0; step < sines.size(); ++step) {
        const size_t round = step / 16;
        const std::uint32_t sum = a + sines[step] + words[word_for(round, step)] + mix(round, b, c, d);
        a = d;
        d = c;
        c = b;
        b += std::rotl(sum, rotations[round][step % 4]);
    }
    state_ = {state_[0] + a, state_[1] + b, state_[2] + c, state_[3] + d};
}

void Md5Context::update(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t filled = length_ % block_size;
        const size_t taken = bytes.copy(buffer_.data() + filled, block_size - filled);
        bytes.remove_prefix(taken);
        length_ += taken;
        if (filled + taken == block_size) transform(buffer_.data());
    }
}

String Md5Context::finish() {
    constexpr std::array<char, block_size> padding{'\x80'};
    // Taken before the padding goes in, because update() also counts padding bytes in length_.
    const auto bit_count = std::bit_cast<std::array<char, 8>>(length_ * 8);
    // Pads by 1 to 64 bytes so that eight remain in the block. A length of 3 gets 64 - 11 = 53
    // bytes and reaches 56; a length of 56 gets a full 64 and reaches 120.
    update({padding.data(), block_size - (length_ + bit_count.size()) % block_size});
    update({bit_count.data(), bit_count.size()});
    const auto digest = std::bit_cast<std::array<char, 16>>(state_);
    return bytes_to_hex({digest.data(), digest.size()});
}

String kiv_md5(std::string_view bytes) {
    Md5Context context;
    context.update(bytes);
    return context.finish();
}

}  // namespace kiv
