// The installation's default paths, and what scripts are told about the build.
#pragma once

namespace kiv {

inline constexpr const char* default_include_path = ".;";
inline constexpr const char* default_extension_dir =
    "/usr/local/lib/kiv/extensions/no-debug-non-vts-20020429";
inline constexpr const char* default_config_file_path = "/usr/local/lib";

// Fixed, so that builds are reproducible. The system is the one that KIV_OS names.
inline constexpr const char* kiv_system_text = "OS/2 localhost 1 2.45 i386";
inline constexpr const char* build_date = "Sep  7 2002 12:37:32";
inline constexpr const char* configure_command =
    " 'configure.' '--with-apache=../apache-1.3' '--with-ibm-db2=/emx/packages/db2' '--with-mysql'"
    " '--with-gdbm=/emx/packages' '--with-png-dir=/emx/packages' '--with-jpeg-dir=/emx/packages'"
    " '--with-gd=/emx/packages/gd1' '--with-zlib=/emx/packages' '--with-ttf=/emx/packages'"
    " '--with-t1lib=/emx/packages' '--with-pdflib=/emx/packages' '--with-pgsql=/emx/packages/postgres'"
    " '--enable-ftp' '--enable-exif' '--enable-inline-optimization' '--disable-tarq'";

}  // namespace kiv
