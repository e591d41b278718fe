// Reading from and writing to streams.
#include "engine/core/bailout.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/stream_calls.h"
#include "ext/standard/formatting/scan.h"
#include "ext/standard/net/socket_stream.h"
#include "ext/standard/strings/tags.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr size_t default_line_length = 1024;
constexpr size_t scanned_line_length = 512;

// `file` reads a line in pieces, and of each piece keeps what precedes a NUL. If that drops the newline, the
// next line is joined on.
void append_pieces(String& line, std::string_view bytes, size_t piece_size) {
    for (size_t start = 0; start < bytes.size(); start += piece_size) {
        const std::string_view piece = bytes.substr(start, piece_size);
        line += up_to_nul(piece);
    }
}

std::optional<String> read_joined_line(Stream& stream, size_t piece_size) {
    std::optional<String> bytes = stream.read_line(unlimited_line);
    if (!bytes || bytes->up_to_nul().size() == bytes->size()) return bytes;
    String line;
    do {
        vorn_poll_interrupt();
        append_pieces(line, *bytes, piece_size);
    } while (!line.view().ends_with('\n') && (bytes = stream.read_line(unlimited_line)));
    return line;
}

}  // namespace

void fn_feof(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto stream = call.resource<DescriptorStream>(0)) call.returns(stream->at_end());
}

void fn_fgetc(Call& call) {
    if (!call.expect_args(1)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    stream->forget_end();
    const std::optional<char> byte = stream->read_byte();
    call.returns(byte ? Value(String::of_byte(*byte)) : Value(false));
}

void fn_fgets(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const std::optional<size_t> length = call.has(1) ? length_argument(call) : default_line_length;
    if (!length) return;
    stream->forget_end();
    std::optional<String> line = read_text_line(*stream, *length);
    call.returns(line ? Value(with_runtime_quotes(std::move(*line))) : Value(false));
}

void fn_fgetss(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String allowed_tags = call.string_or(2, "");
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const std::optional<size_t> length = length_argument(call);
    if (!length) return;
    const std::optional<String> line = read_text_line(*stream, *length);
    call.returns(line ? Value(kiv_strip_tags(*line, allowed_tags)) : Value(false));
}

void fn_fscanf(Call& call) {
    if (!call.expect_at_least(2)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    const std::optional<String> line = stream ? stream->read_line(scanned_line_length) : std::nullopt;
    if (!line) return call.returns(false);
    kiv_scan_format(call, *line, call.string(1));
}

void fn_fread(Call& call) {
    if (!call.expect_args(2)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const std::optional<size_t> length = length_argument(call);
    if (!length) return;
    stream->forget_end();
    call.returns(with_runtime_quotes(stream->read_up_to(*length)));
}

void fn_fwrite(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const String bytes = bytes_to_write(call);
    stream->forget_end();
    call.returns(stream->write(bytes));
}

void fn_fflush(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto stream = call.resource<DescriptorStream>(0)) call.returns(stream->flush());
}

void fn_fpassthru(Call& call) {
    if (!call.expect_args(1)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    call.returns(kiv_passthru_stream(*stream));
    stream.close();
}

void fn_readfile(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const OpenOptions options = OpenOptions::of_script(call.integer_or(1, 0));
    const auto stream = open_for_reading(call, call.path(0), options);
    if (!stream) return;
    // Scripts can see that an id was used.
    const Value handle = vorn_resource_add(stream);
    call.returns(kiv_passthru_stream(*stream));
}

void fn_file(Call& call) {
    const auto stream = open_arguments_for_reading(call);
    if (!stream) return;
    const size_t piece_size = dynamic_cast<SocketStream*>(stream.get()) != nullptr ? 80 : 79;
    Array lines;
    while (std::optional<String> line = read_joined_line(*stream, piece_size)) {
        vorn_poll_interrupt();
        lines.append(with_runtime_quotes(std::move(*line)));
    }
    call.returns(std::move(lines));
}

}  // namespace kiv
