// What files, pipes, sockets and compressed files have in common.
#include "main/files/stream.h"

#include <algorithm>

namespace kiv {

std::optional<char> Stream::read_byte() {
    char byte = 0;
    if (read({&byte, 1}) == 0) return std::nullopt;
    return byte;
}

String Stream::read_up_to(size_t count) {
    constexpr size_t first_step = 8192;
    String bytes;
    while (bytes.size() < count) {
        const size_t held = bytes.size();
        const size_t step = std::min(count - held, std::max(held, first_step));
        const size_t arrived = read(bytes.extend(step));
        bytes.truncate(held + arrived);
        if (arrived < step) break;
    }
    return bytes;
}

// Asking for one byte more than a string can hold makes a longer stream an error rather than a shorter text.
String Stream::read_rest() {
    return read_up_to(max_size + 1);
}

}  // namespace kiv
