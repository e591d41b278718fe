// Deflating and inflating in memory. Results are the library's status codes, with Z_OK for success.
#pragma once

#include <zlib.h>

#include <memory>

#include "engine/value/string.h"

namespace kiv {

// The content codings of HTTP, which are also the modes of gzencode.
enum Coding : Long { coding_gzip = 1, coding_deflate = 2 };

// What surrounds the deflated data.
enum class Framing { raw, zlib, gzip };

// No name and no time, and the same at every level.
inline constexpr std::string_view gzip_header{"\x1f\x8b\x08\0\0\0\0\0\0\x03", 10};

struct DeflateState;

class Deflater {
public:
    // A failure to start shows in the result of every operation.
    Deflater(Framing framing, int level);
    ~Deflater();

    // Appends enough for a reader to get back all the input so far.
    int flush(std::string_view input, String& output);

    // Appends the rest of the stream. Nothing may follow.
    int finish(std::string_view input, String& output);

private:
    int run(std::string_view input, int flush_mode, String& output);

    std::unique_ptr<DeflateState> state_;
    bool header_written_ = false;
    uLong crc_ = 0;
};

// For raw and zlib framing. Z_BUF_ERROR when the input is cut short or holds more than `limit` bytes.
int inflate_whole(Framing framing, std::string_view input, size_t limit, String& output);

}  // namespace kiv
