// Reading a regular file whole, for the modules that hand all of a file's bytes to a parser or a library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/path.h"

namespace kiv {

struct WholeFile {
    bool admitted = false;             // false when a check refused the name, after its warning, or a NUL did
    std::optional<std::string> bytes;  // none when the file could not be read
    std::string failure;               // then the system's error text, or why the file was refused
};

// The checks of safe mode and open_basedir come first. Only a regular file of at most `limit` bytes is read:
// a FIFO or a device is refused without blocking on it, since opening a FIFO waits for a writer in a way that
// the server's Timeout does not end.
WholeFile kiv_read_whole_file(const Path& name, std::uint64_t limit);

}  // namespace kiv
