// The way of every byte of a response's body: through the open buffering levels, then to the server.
//
// Any write can run an output handler, which is script code, and can bail out: when the client has gone, and
// at the first byte of the answer to a HEAD request.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

// The first write that reaches the server sends the headers, even if it is empty. Outside a request the
// bytes go to standard error.
void kiv_output_write(std::string_view bytes);

// For the result of the outermost buffering level. If the headers are out already, it is not noted as the
// start of the output.
void kiv_output_write_past_buffers(std::string_view bytes);

// Writes at most 4095 bytes.
[[gnu::format(printf, 1, 2)]] void kiv_output_printf(const char* format, ...);

// Escapes tabs, newlines, "&", "<" and ">".
void kiv_output_write_html(std::string_view text);

// Has the server send what it holds. Buffering levels are not touched.
void kiv_server_flush();

// While this is on, the server is flushed after every write.
void kiv_output_set_implicit_flush(bool on);

// While output is disabled, what would reach the server is dropped.
void kiv_output_enable(bool enabled);

// Notes that the client has gone, disables output, and ends the script unless `ignore_user_abort` is on.
void kiv_connection_aborted();

// The statement that wrote the body's first byte; null and 0 while that is not known.
const char* kiv_output_started_file();
Long kiv_output_started_line();

// Output goes to the server from here until the request's state is released.
void kiv_output_request_init();

}  // namespace kiv
