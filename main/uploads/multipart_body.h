// The handler of "multipart/form-data" bodies.
#pragma once

#include <string_view>

#include "engine/value/value.h"

namespace kiv {

// Reads the body, registers its fields in `post` and its uploads in the request's array of files.
void kiv_multipart_body_handler(std::string_view content_type, Array& post);

}  // namespace kiv
