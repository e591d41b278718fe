// What files, pipes, sockets and compressed files have in common.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "engine/module/resources.h"
#include "engine/value/string.h"

namespace kiv {

// Destroying a stream closes it. No operation reports or runs script code.
class Stream : public ResourceObject {
public:
    // Gives less than the buffer holds only at the end, on an error or a time-out, or when not blocking.
    virtual size_t read(std::span<char> buffer) = 0;

    virtual std::optional<char> read_byte();

    // Up to and including a newline; none when nothing is left. `length` is the one of fgets: a file or pipe
    // gives at most length - 1 bytes, a socket at most length. The line may hold NULs.
    virtual std::optional<String> read_line(size_t length) = 0;

    // Like `read`, into a string that grows with the bytes that arrive.
    virtual String read_up_to(size_t count);

    // All that is left.
    virtual String read_rest();

    // The count written, or -1 from a socket that failed.
    virtual std::ptrdiff_t write(std::string_view bytes) = 0;

    virtual bool flush() = 0;

    // True once a read has met the end, not as soon as the last byte is taken.
    virtual bool at_end() = 0;

    // Whether it was an error of a file or pipe that cut the last read short.
    virtual bool read_failed() const { return false; }

    // Lets a file that has grown since a read met its end be read on. Other streams stay ended.
    virtual void forget_end() {}
};

// A file, a pipe or a socket: what fopen gives and fgets takes. A compressed file is not one.
class DescriptorStream : public Stream {
public:
    static constexpr const char* resource_label = "File-Handle";

    virtual int descriptor() const = 0;

    // Ahead of closing: false when bytes that `write` accepted have not arrived, and no call has said so yet.
    virtual bool finish_writing() { return true; }
};

}  // namespace kiv
