#include "ext/zlib/codec.h"

#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"
#include "engine/module/library_handle.h"

namespace kiv {
namespace {

// The library takes the input a piece at a time, and the output a room at a time, with a poll of the
// interrupt in between: deflating at the higher levels is slow, and a script can hand over any amount of
// either. Each piece takes the library a few hundredths of a second at most.
constexpr size_t input_piece = size_t{1} << 20;
constexpr size_t largest_room = size_t{16} << 20;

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

// One call of deflate or inflate, which appends at most `room` bytes. The library refuses a null place for
// its output even when there is no room.
int step(int (*operation)(z_streamp, int), z_stream& stream, int flush_mode, size_t room, String& output) {
    Bytef nowhere = 0;
    stream.next_out = room == 0 ? &nowhere : reinterpret_cast<Bytef*>(output.extend(room).data());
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

// Deflating with no flush gives the same output however the input is cut into pieces.
int Deflater::run(std::string_view input, int flush_mode, String& output) {
    if (state_->start_status != Z_OK) return state_->start_status;
    z_stream& stream = state_->stream;
    const bool is_gzip = state_->framing == Framing::gzip;
    if (is_gzip && !std::exchange(header_written_, true)) output += gzip_header;
    constexpr size_t flush_marker_room = 16;
    int status = Z_OK;
    do {
        const std::string_view piece = input.substr(0, input_piece);
        input.remove_prefix(piece.size());
        set_input(stream, piece);
        if (is_gzip && !piece.empty()) crc_ = crc32(crc_, stream.next_in, stream.avail_in);
        const size_t room = deflateBound(&stream, piece.size()) + flush_marker_room;
        do {
            status = step(deflate, stream, input.empty() ? flush_mode : Z_NO_FLUSH, room, output);
        } while (can_go_on(status) && stream.avail_out == 0);
        if (!input.empty()) vorn_poll_interrupt();
    } while (can_go_on(status) && !input.empty());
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

// All of a piece goes before the next, even once the output has reached the limit: the rest may hold no more
// than the stream's end.
int inflate_whole(Framing framing, std::string_view input, size_t limit, String& output) {
    if (input.empty()) return Z_BUF_ERROR;
    z_stream stream{};
    int status = inflateInit2(&stream, window_bits(framing));
    if (status != Z_OK) return status;
    const LibraryHandle<z_stream, inflateEnd> started(&stream);

    constexpr size_t usual_ratio = 4;
    const size_t first_room = input.size() * usual_ratio;
    do {
        vorn_poll_interrupt();
        if (stream.avail_in == 0) {
            set_input(stream, input.substr(0, input_piece));
            input.remove_prefix(stream.avail_in);
        }
        const size_t room =
            std::min({std::max(first_room, output.size()), largest_room, limit - output.size()});
        status = step(inflate, stream, Z_NO_FLUSH, room, output);
    } while (can_go_on(status) &&
             ((stream.avail_in == 0 && !input.empty()) || (stream.avail_out == 0 && output.size() < limit)));
    if (status == Z_STREAM_END) return Z_OK;
    return can_go_on(status) ? Z_BUF_ERROR : status;
}

}  // namespace kiv
