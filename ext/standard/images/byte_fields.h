// Multi-byte fields of image files, assembled byte by byte in the order that the file declares.
#pragma once

#include <cstdint>
#include <span>

namespace kiv {

enum class ByteOrder { little, big };

// The field at `offset`, whose bytes the caller has checked to lie within `bytes`.
constexpr std::uint32_t unsigned_field(std::span<const char> bytes, size_t offset, size_t size,
                                       ByteOrder order) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        const size_t position = order == ByteOrder::big ? offset + i : offset + size - 1 - i;
        value = value << 8 | static_cast<unsigned char>(bytes[position]);
    }
    return value;
}

constexpr std::uint16_t field16(std::span<const char> bytes, size_t offset, ByteOrder order) {
    return static_cast<std::uint16_t>(unsigned_field(bytes, offset, 2, order));
}

constexpr std::uint32_t field32(std::span<const char> bytes, size_t offset, ByteOrder order) {
    return unsigned_field(bytes, offset, 4, order);
}

}  // namespace kiv
