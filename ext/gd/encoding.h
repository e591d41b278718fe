// Encoding images into memory, and writing the bytes to a file once the encoder has returned.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/module/call.h"
#include "ext/gd/image.h"

namespace kiv {

// One of libgd's in-memory writers, given where to put the size; it answers a buffer that the caller frees
// with gdFree, or null when it failed.
using LibraryEncoder = std::function<void*(int* size)>;

// None when the encoder failed; libgd's own messages go to the error log.
std::optional<std::string> kiv_gd_encode(const Resource<GdImage>& image, const LibraryEncoder& encoder);
std::optional<std::string> kiv_gd_encode(const GdImagePointer& image, const LibraryEncoder& encoder);

// Creates or empties a file that has passed the checks and writes the bytes. False after the warning
// "%s: unable to open '%s' for writing", which shows `shown`.
bool kiv_gd_write_file(Call& call, const Path& admitted, const char* shown, std::string_view bytes);

}  // namespace kiv
