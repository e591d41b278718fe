// The stream of a connected socket, which reads ahead into a buffer and writes directly.
#pragma once

#include <string>

#include "main/files/stream.h"
#include "platform/sockets.h"

namespace kiv {

// Holds no request memory, so a persistent socket takes its unread bytes and its settings from one request to
// the next. No operation bails out: the server's time-out ends a read as the socket's own does.
class SocketStream : public DescriptorStream {
public:
    explicit SocketStream(Descriptor socket) : socket_(std::move(socket)) {}

    const char* type_name() const override { return "socket"; }

    size_t read(std::span<char> buffer) override;
    std::optional<char> read_byte() override;
    String read_up_to(size_t count) override;

    // Empty, rather than none, when no byte has come but the stream has not ended either.
    std::optional<String> read_line(size_t length) override;

    std::ptrdiff_t write(std::string_view bytes) override;
    bool flush() override { return true; }
    bool at_end() override;
    int descriptor() const override { return socket_.get(); }

    // A socket that does not block gives what is there, and never waits.
    void set_blocking(bool blocking);

    // Bounds each single wait for bytes.
    void set_timeout(TimeLimit limit);

    bool is_blocking() const { return blocking_; }
    bool timed_out() const { return timed_out_; }
    bool has_seen_end() const { return seen_end_; }
    std::string_view unread() const { return std::string_view(buffer_).substr(consumed_); }

private:
    bool receive();
    void read_ahead();
    void fill_to(size_t count);
    std::string_view take(size_t count);

    Descriptor socket_;
    std::string buffer_;
    size_t consumed_ = 0;
    TimeLimit timeout_;
    bool blocking_ = true;
    bool timed_out_ = false;
    bool seen_end_ = false;
};

}  // namespace kiv
