// Compressing and expanding whole strings.
#include <algorithm>

#include "engine/module/parse_args.h"
#include "ext/zlib/codec.h"
#include "ext/zlib/functions.h"

namespace kiv {
namespace {

// How much a string may expand when the script names no length.
constexpr size_t greatest_ratio = 32768;

// The message starts with the name that the script called, so the helpers shared by several
// functions need not know which one they serve.
void fail_with_status(Call& call, int status) {
    call.fail("%s: %s", call.name(), zError(status));
}

// The compressed data is appended to output, so a caller can pass in bytes that have to come
// first, as fn_gzencode does with gzip_header.
void return_deflated(Call& call, const String& data, Framing framing, int level, String output = {}) {
    const int status = Deflater(framing, level).finish(data, output);
    if (status != Z_OK) return fail_with_status(call, status);
    // A copy, so that the result does not keep the room that incompressible data would have needed.
    call.returns(output.view());
}

void compress_arguments(Call& call, Framing framing) {
    if (!call.expect_args(1, 2)) return;
    const Long level = call.integer_or(1, Z_DEFAULT_COMPRESSION);
    // Only a level that was given is checked, for the default, Z_DEFAULT_COMPRESSION, is -1 and
    // would fail this test. An explicit -1 is therefore refused here, though fn_gzencode takes it.
    if (call.has(1) && (level < Z_NO_COMPRESSION || level > Z_BEST_COMPRESSION))
        return call.fail("%s: compression level must be within 0..9", call.name());
    return_deflated(call, call.string(0), framing, level);
}

void expand_arguments(Call& call, Framing framing) {
    if (!call.expect_args(1, 2)) return;
    const Long length = call.integer_or(1, 0);
    // An omitted length reads as 0 and passes, but a 0 that the script itself names is refused.
    if (call.has(1) && length < 1) return call.fail("%s: length must be greater zero", call.name());
    const String data = call.string(0);
    // A given length is the limit as it stands. Without one, 10 bytes may grow to 10 * 32768 =
    // 327680, and max_size caps what longer data could ask for.
    const size_t limit = call.has(1) ? length : std::min(data.size() * greatest_ratio, max_size);
    String output;
    const int status = inflate_whole(framing, data, limit, output);
    if (status != Z_OK) return fail_with_status(call, status);
    call.returns(std::move(output));
}

}  // namespace

void fn_gzcompress(Call& call) {
    compress_arguments(call, Framing::zlib);
}

void fn_gzuncompress(Call& call) {
    expand_arguments(call, Framing::zlib);
}

void fn_gzdeflate(Call& call) {
    compress_arguments(call, Framing::raw);
}

void fn_gzinflate(Call& call) {
    expand_arguments(call, Framing::raw);
}

void fn_gzencode(Call& call) {
    String data;
    Long level = Z_DEFAULT_COMPRESSION;
    Long coding = coding_gzip;
    // Only the first argument is required; the initial values above stand for the other two when
    // they are left out.
    if (vorn_parse_args(call, "s|ll", data, level, coding) != Status::ok) return;
    if (level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION)
        return call.fail("gzencode: compression level must be within -1..9");
    if (coding == coding_gzip) return return_deflated(call, data, Framing::gzip, level);
    // This is neither format, but stored data has it.
    if (coding == coding_deflate) return return_deflated(call, data, Framing::zlib, level, gzip_header);
    call.fail("gzencode: encoding mode must be FORCE_GZIP or FORCE_DEFLATE");
}

}  // namespace kiv
