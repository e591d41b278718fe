// Uniquely named files that only their owner can read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The directory, then $TMPDIR, "." and "/tmp", leaving out empty names.
std::vector<Path> temporary_directories(const Path& directory);

// Tries each of those in turn.
std::optional<TemporaryFile> kiv_temporary_file_open(const Path& directory, std::string_view prefix = "tmp.");

// A file without a name, which is gone once it is closed. Empty with errno set.
Descriptor open_anonymous_file();

}  // namespace kiv
