#include "ext/standard/net/socket_stream.h"

#include <poll.h>

#include <array>
#include <cerrno>

#include "platform/interrupt.h"

namespace kiv {
namespace {

// Also the most that is kept of a datagram.
constexpr size_t chunk_size = 8192;
constexpr int most_reads_ahead = 10;

// Every call reads ahead, so without a bound a fast peer could fill the memory of a slow reader.
constexpr size_t most_bytes_ahead = size_t{1} << 20;

}  // namespace

size_t SocketStream::read(std::span<char> buffer) {
    fill_to(buffer.size());
    return take(buffer.size()).copy(buffer.data(), buffer.size());
}

std::optional<char> SocketStream::read_byte() {
    fill_to(1);
    const std::string_view byte = take(1);
    return byte.empty() ? std::nullopt : std::optional(byte.front());
}

String SocketStream::read_up_to(size_t count) {
    fill_to(count);
    return take(count);
}

std::optional<String> SocketStream::read_line(size_t length) {
    if (length == 0) return String();
    timed_out_ = false;
    size_t searched = 0;
    const auto found_line_end = [&] {
        const std::string_view window = unread().substr(0, length);
        const size_t newline = window.find('\n', searched);
        searched = window.size();
        if (newline != std::string_view::npos) length = newline + 1;
        return newline != std::string_view::npos;
    };

    if (blocking_) {
        while (!found_line_end() && searched < length && !seen_end_ && !timed_out_) receive();
    } else if (!found_line_end()) {
        read_ahead();
        found_line_end();
    }
    if (seen_end_ && unread().empty()) return std::nullopt;
    return take(length);
}

std::ptrdiff_t SocketStream::write(std::string_view bytes) {
    return retry_after_signals([&] { return send(descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL); });
}

bool SocketStream::at_end() {
    if (!blocking_) read_ahead();
    return seen_end_ && unread().empty();
}

void SocketStream::set_blocking(bool blocking) {
    kiv_set_descriptor_blocking(descriptor(), blocking);
    blocking_ = blocking;
}

void SocketStream::set_timeout(TimeLimit limit) {
    timeout_ = limit;
    timed_out_ = false;
}

// One read. False when it brought nothing.
bool SocketStream::receive() {
    if (blocking_) {
        const Readiness readiness = vorn_interrupt_requested != 0
                                        ? Readiness::timed_out
                                        : wait_for_descriptor(descriptor(), POLLIN, timeout_);
        timed_out_ = readiness == Readiness::timed_out || vorn_interrupt_requested != 0;
        seen_end_ = readiness == Readiness::failed && !timed_out_;
        if (timed_out_ || seen_end_) return false;
    }
    std::array<char, chunk_size> chunk;
    const ssize_t count = recv(descriptor(), chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (count <= 0) {
        seen_end_ = count == 0 || (errno != EAGAIN && errno != EINTR);
        return false;
    }
    // Moving no more bytes than were consumed keeps the cost linear, however far reading lags behind.
    if (consumed_ >= unread().size()) buffer_.erase(0, std::exchange(consumed_, 0));
    buffer_.append(chunk.data(), static_cast<size_t>(count));
    return true;
}

void SocketStream::read_ahead() {
    for (int reads = 0; reads < most_reads_ahead && unread().size() < most_bytes_ahead; ++reads) {
        if (seen_end_ || !receive()) return;
    }
}

void SocketStream::fill_to(size_t count) {
    if (!blocking_) return read_ahead();
    timed_out_ = false;
    while (unread().size() < count && !seen_end_ && !timed_out_) receive();
}

// Valid until the next read.
std::string_view SocketStream::take(size_t count) {
    const std::string_view bytes = unread().substr(0, count);
    consumed_ += bytes.size();
    return bytes;
}

}  // namespace kiv
