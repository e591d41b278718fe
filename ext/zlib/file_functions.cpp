// The script functions on compressed files.
#include <algorithm>

#include "engine/core/bailout.h"
#include "ext/standard/files/path_errors.h"
#include "ext/standard/files/stream_calls.h"
#include "ext/standard/strings/tags.h"
#include "ext/zlib/functions.h"
#include "ext/zlib/gzip_file.h"

namespace kiv {
namespace {

// gzfile splits longer lines.
constexpr size_t longest_element = 8190;

// The file of a function that takes `least` to `most` arguments. Empty after a warning.
Resource<GzipFile> file_argument(Call& call, size_t least = 1, size_t most = 1) {
    // The argument count is checked before argument 0 is looked up, so a wrong count never touches
    // the resource. Callers return at once on an empty result and set no return value.
    return call.expect_args(least, most) ? call.resource<GzipFile>(0) : Resource<GzipFile>();
}

size_t length_or_zero(Call& call) {
    // A negative length becomes 0 before it turns into size_t, where -1 would otherwise wrap round
    // to the largest length there is.
    return std::max(call.integer(1), 0);
}

// For the arguments (name, optional flag for the include path). Null after a warning.
std::shared_ptr<GzipFile> open_whole_file(Call& call, const char* name_in_warning) {
    if (!call.expect_args(1, 2)) return nullptr;
    const bool use_include_path = call.integer_or(1, 0) != 0;
    const Path name = call.path(0);
    if (auto file = kiv_gz_open_wrapper(name, "r", use_include_path)) return file;
    // The failed open leaves its cause in errno, so the reason is fetched before building the
    // message, whose calls could overwrite it.
    const char* reason = path_error_text(name);
    call.fail(R"(%s("%s") - %s)", name_in_warning, kiv_url_mask_password(name.shown()).c_str(), reason);
    return nullptr;
}

}  // namespace

void fn_gzopen(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const bool use_include_path = call.integer_or(2, 0) != 0;
    const Path name = call.path(0);
    const String mode = call.string(1);
    // Only a file that did open becomes a resource. A mode with '+' ends in the warning below, as
    // kiv_gz_open_wrapper refuses it.
    if (auto file = kiv_gz_open_wrapper(name, mode, use_include_path))
        return call.returns(vorn_resource_add(std::move(file)));
    const char* reason = path_error_text(name);
    call.fail(R"(gzopen("%s","%s") - %s)", kiv_url_mask_password(name.shown()).c_str(), mode.c_str(), reason);
}

void fn_gzclose(Call& call) {
    const auto file = file_argument(call);
    if (!file) return;
    file.close();
    call.returns(true);
}

void fn_gzeof(Call& call) {
    if (const auto file = file_argument(call)) call.returns(file->at_end());
}

void fn_gzgetc(Call& call) {
    const auto file = file_argument(call);
    if (!file) return;
    const std::optional<char> byte = file->read_byte();
    // End of file and a read failure both come out as false. A NUL or "0" byte is still a one-byte
    // string, so scripts must compare by type.
    call.returns(byte ? Value(String::of_byte(*byte)) : Value(false));
}

void fn_gzgets(Call& call) {
    const auto file = file_argument(call, 2, 2);
    if (!file) return;
    std::optional<String> line = read_text_line(*file, length_or_zero(call));
    call.returns(line ? Value(with_runtime_quotes(std::move(*line))) : Value(false));
}

void fn_gzgetss(Call& call) {
    const auto file = file_argument(call, 2, 3);
    if (!file) return;
    const String allowed_tags = call.string_or(2, "");
    const std::optional<String> line = read_text_line(*file, length_or_zero(call));
    // Nothing is carried over from one call to the next, so each line is stripped on its own.
    call.returns(line ? Value(kiv_strip_tags(*line, allowed_tags)) : Value(false));
}

void fn_gzread(Call& call) {
    if (const auto file = file_argument(call, 2, 2))
        call.returns(with_runtime_quotes(file->read_up_to(length_or_zero(call))));
}

void fn_gzpassthru(Call& call) {
    const auto file = file_argument(call);
    if (!file) return;
    // The return value is set before the close, which ends the script's use of the file: no
    // gzclose is needed afterwards.
    call.returns(kiv_passthru_stream(*file));
    file.close();
}

void fn_gzseek(Call& call) {
    // The offset counts uncompressed bytes from the start. The result is the new position, or -1
    // on failure, so success is not signalled by 0.
    if (const auto file = file_argument(call, 2, 2)) call.returns(file->seek(call.integer(1)));
}

void fn_gztell(Call& call) {
    if (const auto file = file_argument(call)) call.returns(file->position());
}

void fn_gzrewind(Call& call) {
    const auto file = file_argument(call);
    if (!file) return;
    file->rewind();
    call.returns(true);
}

void fn_gzwrite(Call& call) {
    // A write that fails after some pieces went through yields the count so far. Only a failure on
    // the first piece shows as 0 or less.
    if (const auto file = file_argument(call, 2, 3)) call.returns(file->write(bytes_to_write(call)));
}

void fn_gzfile(Call& call) {
    const auto file = open_whole_file(call, "gzFile");
    if (!file) return;
    Array lines;
    // GzipFile::read_line stops one byte short of the length it gets, as gzgets does, hence the +
    // 1: a length of 8191 gives elements of up to 8190 bytes. A read that fails midway ends the
    // loop like the end of the file does, and the lines gathered so far are returned.
    while (std::optional<String> line = read_text_line(*file, longest_element + 1)) {
        vorn_poll_interrupt();
        lines.append(with_runtime_quotes(std::move(*line)));
    }
    call.returns(std::move(lines));
}

void fn_readgzfile(Call& call) {
    // The file never becomes a resource. The local pointer is its owner and closes it on return.
    if (const auto file = open_whole_file(call, "ReadGzFile")) call.returns(kiv_passthru_stream(*file));
}

}  // namespace kiv
