#include "ext/standard/files/stream_calls.h"

#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/module/parse_args.h"
#include "ext/standard/files/path_errors.h"
#include "main/core_settings.h"
#include "main/output/output.h"
#include "main/slashes.h"

namespace kiv {

String with_runtime_quotes(String text) {
    return core_settings->magic_quotes_runtime ? kiv_add_slashes(std::move(text)) : std::move(text);
}

std::optional<String> read_text_line(Stream& stream, size_t length) {
    std::optional<String> line = stream.read_line(length);
    if (line) line->truncate(line->up_to_nul().size());
    return line;
}

String bytes_to_write(Call& call) {
    const String text = call.string(1);
    if (call.has(2)) return text.substr(0, std::max(call.integer(2), 0));
    return core_settings->magic_quotes_runtime ? kiv_strip_slashes(text) : text;
}

std::optional<size_t> length_argument(Call& call) {
    const Long length = call.integer(1);
    if (length >= 0) return length;
    call.fail("length parameter to %s() may not be negative", call.name());
    return std::nullopt;
}

size_t kiv_passthru_stream(Stream& stream, size_t block_size) {
    // Not on the stack: an output handler may be passing a stream through as well.
    String room = String::uninitialized(block_size);
    const std::span<char> block = room.writable();
    size_t total = 0;
    while (const size_t count = stream.read(block)) {
        kiv_output_write({block.data(), count});
        total += count;
        vorn_poll_interrupt();
    }
    return total;
}

const char* open_error_text(const Path& name, const OpenedStream& opened) {
    return error_text(path_error(name, opened.error));
}

std::shared_ptr<DescriptorStream> open_for_reading(Call& call, const Path& name, OpenOptions options) {
    OpenedStream opened = kiv_open_with_wrappers(name, "rb", options);
    if (opened) return std::move(opened.stream);
    if (!opened.refused_url) {
        vorn_report_error(Level::warning, R"(%s("%s") - %s)", call.name(),
                          kiv_url_mask_password(name.shown()).c_str(), open_error_text(name, opened));
    }
    call.returns(false);
    return nullptr;
}

std::shared_ptr<DescriptorStream> open_arguments_for_reading(Call& call) {
    Path name;
    OpenOptions options{.enforce_safe_mode = true};
    if (vorn_parse_args(call, "s|b", name, options.use_include_path) != Status::ok) return nullptr;
    return open_for_reading(call, name, options);
}

}  // namespace kiv
