#include "main/output/output.h"

#include <unistd.h>

#include "engine/compiler/compile.h"
#include "engine/core/bailout.h"
#include "engine/executor/execution.h"
#include "engine/value/display_html.h"
#include "main/core_settings.h"
#include "main/output/buffering.h"
#include "main/server_api/request_state.h"
#include "main/server_api/response_headers.h"
#include "main/server_api/server_module.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

constexpr size_t longest_formatted_write = 4095;

enum class Phase { outside_request, before_body, in_body };

struct OutputState {
    Phase phase = Phase::outside_request;
    bool disabled = false;
    bool implicit_flush = false;
    SourceLocation start{nullptr, 0};
};

RequestLocal<OutputState> output;

void write_to_server(const OutputState& state, std::string_view bytes) {
    if (state.disabled) return;
    if (!server_module->write(bytes)) return kiv_connection_aborted();
    if (state.implicit_flush) kiv_server_flush();
}

[[gnu::cold]] void kiv_output_write_first(std::string_view bytes) {
    if (output->phase == Phase::outside_request) {
        write_all(STDERR_FILENO, bytes);
    } else if (kiv_flush_headers_for_body()) {
        if (vorn_is_compiling() || vorn_is_executing()) output->start = vorn_current_location();
        output->phase = Phase::in_body;
        write_to_server(*output, bytes);
    } else if (request_state->info.header_only()) {
        vorn_bailout();
    }
}

}  // namespace

void kiv_output_write(std::string_view bytes) {
    if (kiv_output_buffer_append(bytes)) return;
    const OutputState& state = *output;
    if (state.phase != Phase::in_body) return kiv_output_write_first(bytes);
    write_to_server(state, bytes);
}

void kiv_output_write_past_buffers(std::string_view bytes) {
    if (kiv_response_headers().sent && !request_state->info.header_only()) output->phase = Phase::in_body;
    kiv_output_write(bytes);
}

void kiv_output_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const String text = String::vformat(format, arguments);
    va_end(arguments);
    kiv_output_write(text.view().substr(0, longest_formatted_write));
}

void kiv_output_write_html(std::string_view text) {
    String escaped;
    for (const char c : text) {
        if (const char* escape = display_html_of(c)) {
            escaped += escape;
        } else {
            escaped += c;
        }
    }
    if (!escaped.empty()) kiv_output_write(escaped);
}

// A flush would make the server commit the headers while the script can still add to them.
void kiv_server_flush() {
    if (!kiv_response_headers().sent || output->disabled) return;
    if (!server_module->flush()) kiv_connection_aborted();
}

void kiv_output_set_implicit_flush(bool on) {
    output->implicit_flush = on;
}

void kiv_output_enable(bool enabled) {
    output->disabled = !enabled;
}

void kiv_connection_aborted() {
    request_state->connection_aborted = true;
    kiv_output_enable(false);
    if (!core_settings->ignore_user_abort) vorn_bailout();
}

const char* kiv_output_started_file() {
    return output->start.file;
}

Long kiv_output_started_line() {
    return output->start.line;
}

void kiv_output_request_init() {
    *output = {.phase = Phase::before_body};
}

}  // namespace kiv
