// Uniquely named files that only their owner can read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/path.h"

namespace kiv {

// Open for reading and writing. The file stays on disk.
struct TemporaryFile {
    Descriptor descriptor;
    std::string path;
};

// The name is the directory as given, the prefix and six unique characters.
std::optional<TemporaryFile> kiv_temporary_file_create_in(const Path& directory, std::string_view prefix);

// Tries the directory (unless it is empty), then $TMPDIR, "." and "/tmp".
std::optional<TemporaryFile> kiv_temporary_file_open(const Path& directory, std::string_view prefix = "tmp.");

}  // namespace kiv
