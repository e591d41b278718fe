#include "ext/zlib/codec.h"

#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"
#include "engine/module/library_handle.h"

namespace kiv {
namespace {

// The library's own gzip framing would mark the level in the header, so we frame raw data ourselves.
int window_bits(Framing framing) {
    return framing == Framing::zlib ? MAX_WBITS : -MAX_WBITS;
}

// This shapes the output, which scripts may store and compare.
int memory_level(Framing framing) {
    constexpr int library_default = 8;
    return framing == Framing::zlib ? library_default : MAX_MEM_LEVEL;
}

void set_input(z_stream& stream, std::string_view input) {
    stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
}

// One call of deflate or inflate, which appends at most `room` bytes.
int step(int (*operation)(z_streamp, int), z_stream& stream, int flush_mode, size_t room, String& output) {
    stream.next_out = reinterpret_cast<Bytef*>(output.extend(room).data());
    stream.avail_out = static_cast<uInt>(room);
    const int status = operation(&stream, flush_mode);
    output.truncate(output.size() - stream.avail_out);
    return status;
}

// Z_BUF_ERROR only says that a step had nothing to do.
bool can_go_on(int status) {
    return status == Z_OK || status == Z_BUF_ERROR;
}

void append_low_byte_first(String& output, uLong number) {
    for (const int shift : {0, 8, 16, 24}) output += static_cast<char>(number >> shift);
}

}  // namespace

// The library's side of a Deflater. It cannot move, for the library's state points back at the stream.
struct DeflateState {
    DeflateState(Framing wanted_framing, int wanted_level) : framing(wanted_framing), level(wanted_level) {
        start_status = deflateInit2(&stream, level, Z_DEFLATED, window_bits(framing), memory_level(framing),
                                    Z_DEFAULT_STRATEGY);
        if (start_status == Z_OK) started.reset(&stream);
    }

    DeflateState(const DeflateState&) = delete;
    DeflateState& operator=(const DeflateState&) = delete;

    Framing framing;
    int level;
    z_stream stream{};
    LibraryHandle<z_stream, deflateEnd> started;  // ends the library's state on the stream
    int start_status;
};

// The state last used is kept. Its tables are so large that malloc would return them to the system each time,
// which costs far more than compressing a page.
static ProcessLocal<std::unique_ptr<DeflateState>> spare_state;

Deflater::Deflater(Framing framing, int level) : state_(std::move(*spare_state)) {
    if (!state_ || state_->framing != framing || state_->level != level ||
        deflateReset(&state_->stream) != Z_OK)
        state_ = std::make_unique<DeflateState>(framing, level);
}

Deflater::~Deflater() {
    *spare_state = std::move(state_);
}

int Deflater::run(std::string_view input, int flush_mode, String& output) {
    if (state_->start_status != Z_OK) return state_->start_status;
    z_stream& stream = state_->stream;
    set_input(stream, input);
    if (state_->framing == Framing::gzip) {
        if (!std::exchange(header_written_, true)) output += gzip_header;
        if (!input.empty()) crc_ = crc32(crc_, stream.next_in, stream.avail_in);
    }
    constexpr size_t flush_marker_room = 16;
    const size_t room = deflateBound(&stream, input.size()) + flush_marker_room;
    int status = Z_OK;
    do {
        status = step(deflate, stream, flush_mode, room, output);
    } while (can_go_on(status) && stream.avail_out == 0);
    return status;
}

int Deflater::flush(std::string_view input, String& output) {
    const int status = run(input, Z_SYNC_FLUSH, output);
    return can_go_on(status) ? Z_OK : status;
}

int Deflater::finish(std::string_view input, String& output) {
    const int status = run(input, Z_FINISH, output);
    if (status != Z_STREAM_END) return can_go_on(status) ? Z_BUF_ERROR : status;
    if (state_->framing == Framing::gzip) {
        append_low_byte_first(output, crc_);
        append_low_byte_first(output, state_->stream.total_in);
    }
    return Z_OK;
}

int inflate_whole(Framing framing, std::string_view input, size_t limit, String& output) {
    if (input.empty()) return Z_BUF_ERROR;
    z_stream stream{};
    int status = inflateInit2(&stream, window_bits(framing));
    if (status != Z_OK) return status;
    const LibraryHandle<z_stream, inflateEnd> started(&stream);

    constexpr size_t usual_ratio = 4;
    set_input(stream, input);
    do {
        vorn_poll_interrupt();
        const size_t wanted = std::max(input.size() * usual_ratio, output.size());
        status = step(inflate, stream, Z_FINISH, std::min(wanted, limit - output.size()), output);
    } while (can_go_on(status) && stream.avail_out == 0 && output.size() < limit);
    if (status == Z_STREAM_END) return Z_OK;
    return can_go_on(status) ? Z_BUF_ERROR : status;
}

}  // namespace kiv
