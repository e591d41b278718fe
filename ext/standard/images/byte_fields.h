// Multi-byte fields of image files, assembled byte by byte in the order that the file declares: never loaded
// from the bytes, so neither the host's order nor alignment matters. The readers of image sizes, IPTC and
// EXIF data share it.
#pragma once

#include <cstdint>
#include <span>

namespace kiv {

struct ByteOrder {
    bool big_endian = false;  // "MM" in a TIFF header; JPEG and PNG fields always

    static constexpr ByteOrder little() { return {false}; }
    static constexpr ByteOrder big() { return {true}; }

    // The field of `size` bytes (at most 8) at `at`. A byte past the end of `bytes` reads as 0.
    constexpr std::uint64_t field(std::span<const char> bytes, size_t at, size_t size) const {
        std::uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const size_t position = at + (big_endian ? i : size - 1 - i);
            const auto byte = position < bytes.size() ? static_cast<unsigned char>(bytes[position]) : 0U;
            value = value << 8 | byte;
        }
        return value;
    }

    constexpr std::uint16_t u16(std::span<const char> bytes, size_t at = 0) const {
        return static_cast<std::uint16_t>(field(bytes, at, 2));
    }

    constexpr std::uint32_t u32(std::span<const char> bytes, size_t at = 0) const {
        return static_cast<std::uint32_t>(field(bytes, at, 4));
    }

    constexpr std::uint64_t u64(std::span<const char> bytes, size_t at = 0) const {
        return field(bytes, at, 8);
    }
};

}  // namespace kiv
