#include "ext/standard/images/png_chunks.h"

#include <algorithm>
#include <cstdint>

#include "ext/standard/images/byte_fields.h"

namespace kiv {
namespace {

constexpr size_t signature_size = 8;
constexpr size_t chunk_frame = 12;  // the length, the type and the check sum
constexpr std::string_view end_type = "IEND";

}  // namespace

// Chunks after the end are never read.
bool kiv_png_chunks_fit(std::string_view data) {
    size_t at = signature_size;
    while (data.size() - std::min(at, data.size()) >= chunk_frame) {
        const std::uint32_t length = ByteOrder::big().u32(data, at);
        if (length > data.size() - at - chunk_frame) return false;
        if (data.substr(at + 4, 4) == end_type) return true;
        at += chunk_frame + length;
    }
    return true;
}

}  // namespace kiv
