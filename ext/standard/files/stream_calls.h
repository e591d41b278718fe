// What the script functions on files, pipes, sockets and compressed files share.
#pragma once

#include <memory>

#include "engine/module/call.h"
#include "main/files/open.h"
#include "main/files/stream.h"

namespace kiv {

// For Stream::read_line.
inline constexpr size_t unlimited_line = max_size;

// Adds slashes while magic_quotes_runtime is on.
String with_runtime_quotes(String text);

// A line as scripts get it: only the text before its first NUL.
std::optional<String> read_text_line(Stream& stream, size_t length);

// The bytes that fwrite's arguments (handle, text, optional length) ask to be written.
String bytes_to_write(Call& call);

// The argument at position 1 as the length of a read. None, and the result false, after a warning.
std::optional<size_t> length_argument(Call& call);

// Copies the rest of the stream to the response, block by block, and gives the count. Output can run script
// code, so the caller must own the stream.
size_t kiv_passthru_stream(Stream& stream, size_t block_size = 8192);

// The text for a failed open.
const char* open_error_text(const Path& name, const OpenedStream& opened);

// Null, and the result false, after the warning `function("name") - reason`.
std::shared_ptr<DescriptorStream> open_for_reading(Call& call, const Path& name, OpenOptions options);

// The same for the arguments (name, optional flag for the include path).
std::shared_ptr<DescriptorStream> open_arguments_for_reading(Call& call);

}  // namespace kiv
