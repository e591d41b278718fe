// Taking path names apart as plain text.
//
// The names often come from clients, so a backslash separates as a slash does and a drive prefix is known.
// That makes these routines unfit for deciding anything about a real file. A path ends at its first NUL.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// The bits of pathinfo's options.
enum PathPart : Long { path_dirname = 1, path_basename = 2, path_extension = 4 };

String kiv_basename(std::string_view path, std::string_view suffix = {});
String kiv_dirname(std::string_view path);

}  // namespace kiv
