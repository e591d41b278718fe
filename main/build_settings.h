// The installation's default paths, and what scripts are told about the build.
#pragma once

namespace kiv {

inline constexpr const char* default_include_path = ".;";
inline constexpr const char* default_extension_dir =
    "/usr/local/lib/kiv/extensions/no-debug-non-vts-20020429";
inline constexpr const char* default_config_file_path = "/usr/local/lib";

// When the source was last committed, or SOURCE_DATE_EPOCH where the build sets it, in UTC, so that two
// builds of one source are the same: "Sep  7 2002 12:37:32".
extern const char* const build_date;

// The options that the build was configured with, each in quotes and after a blank.
extern const char* const configure_command;

}  // namespace kiv
