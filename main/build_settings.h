// The installation's default paths, each of which scripts see in more than one place.
#pragma once

namespace kiv {

inline constexpr const char* default_include_path = ".;";
inline constexpr const char* default_extension_dir =
    "/usr/local/lib/kiv/extensions/no-debug-non-vts-20020429";
inline constexpr const char* default_config_file_path = "/usr/local/lib";

}  // namespace kiv
