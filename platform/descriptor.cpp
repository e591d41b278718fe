// File descriptors: their owner, and transfers that survive signals.
#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace kiv {

Descriptor::~Descriptor() {
    if (number_ < 0) return;
    // A descriptor often goes out of scope after a failed call, before the caller has looked at
    // errno, and close may overwrite it.
    const int error = errno;
    ::close(number_);
    errno = error;
}

bool Descriptor::close() {
    // The number is given up before the outcome is known, so the destructor cannot close it a
    // second time, even after a failure. An empty descriptor gives false with EBADF.
    return ::close(release()) == 0;
}

ssize_t read_some(int descriptor, std::span<char> buffer) {
    return retry_after_signals([&] { return ::read(descriptor, buffer.data(), buffer.size()); });
}

std::size_t write_all(int descriptor, std::string_view bytes) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t count =
            retry_after_signals([&] { return ::write(descriptor, rest.data(), rest.size()); });
        // A count of 0 ends the loop too, since repeating it might never finish.
        if (count <= 0) break;
        rest.remove_prefix(count);
    }
    return bytes.size() - rest.size();
}

bool kiv_set_descriptor_blocking(int descriptor, bool blocking) {
    // F_SETFL replaces the whole set of status flags, so the others are read first and passed
    // back.
    const int flags = fcntl(descriptor, F_GETFL);
    return flags != -1 &&
           fcntl(descriptor, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

}  // namespace kiv
