#include "ext/zlib/output_compression.h"

#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "engine/module/running_script.h"
#include "ext/zlib/codec.h"
#include "ext/zlib/functions.h"
#include "main/output/buffering.h"
#include "main/server_api/response_headers.h"

namespace kiv {
namespace {

struct ResponseCompression {
    Coding coding = coding_gzip;
    std::optional<Deflater> stream;     // from the first chunk to the last
    std::optional<size_t> owner_depth;  // of the level that ob_gzhandler compresses for
    bool handler_is_passive = false;    // ob_gzhandler lets the rest of the response pass
};

RequestLocal<ResponseCompression> response;

// Neither the order of the codings nor their weights count.
std::optional<Coding> accepted_coding() {
    const ValueRef* variables = vorn_global_symbol_table().find("HTTP_SERVER_VARS");
    if (variables == nullptr || !(*variables)->is_array()) return std::nullopt;
    const ValueRef* header = (*variables)->table().find("HTTP_ACCEPT_ENCODING");
    if (header == nullptr) return std::nullopt;
    const String codings = ValueRef(*header)->to_string();
    if (codings.view().find("gzip") != std::string_view::npos) return coding_gzip;
    if (codings.view().find("deflate") != std::string_view::npos) return coding_deflate;
    return std::nullopt;
}

Status announce(Coding coding) {
    return kiv_response_header_add(coding == coding_gzip ? "Content-Encoding: gzip"
                                                         : "Content-Encoding: deflate");
}

// Each chunk is flushed, so that the client can show all that it has been sent.
std::optional<String> kiv_gzip_compress_chunk(std::string_view text, OutputMode mode) {
    std::optional<Deflater>& stream = response->stream;
    if (mode.is_first())
        stream.emplace(response->coding == coding_gzip ? Framing::gzip : Framing::zlib,
                       Z_DEFAULT_COMPRESSION);
    String chunk;
    bool compressed = stream && stream->flush(text, chunk) == Z_OK;
    if (mode.is_last()) {
        compressed = compressed && stream->finish("", chunk) == Z_OK;
        stream.reset();
    }
    return compressed ? std::optional(std::move(chunk)) : std::nullopt;
}

std::optional<String> kiv_zlib_output_handler(const String& text, OutputMode mode) {
    std::optional<String> chunk = kiv_gzip_compress_chunk(text, mode);
    if (!chunk) vorn_fatal_error("Compression failed");
    return chunk;
}

// A stream that has begun keeps its coding, whatever the script does to its variables. The response is
// compressed once: a level that holds another one's compressed chunks passes them on as they are.
bool handler_takes_chunk(OutputMode mode) {
    if (response->handler_is_passive) return false;
    const size_t depth = kiv_output_buffers().size();
    if (response->owner_depth && response->owner_depth != depth) return false;
    if (!mode.is_first() && response->stream) return true;
    const std::optional<Coding> coding = accepted_coding();
    if (!coding) response->handler_is_passive = true;
    if (!coding || !mode.is_first()) return false;
    response->coding = *coding;
    response->owner_depth = depth;
    return true;
}

}  // namespace

void kiv_zlib_output_compression_start(Long chunk_size) {
    const std::optional<Coding> coding = accepted_coding();
    if (!coding || announce(*coding) != Status::ok) return;
    kiv_response_body_recoded();
    response->coding = *coding;
    response->handler_is_passive = true;
    // Beneath the levels that other modules opened as the request began, such as the rewriting of links for a
    // session that starts by itself: they must see the page, not its compressed bytes.
    kiv_output_buffer_start_outermost(kiv_zlib_output_handler, "zlib output compression", chunk_size, false);
}

void fn_ob_gzhandler(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    const OutputMode mode{call.integer(1)};
    if (!handler_takes_chunk(mode)) return call.returns(false);

    const std::optional<String> chunk = kiv_gzip_compress_chunk(text, mode);
    if (!mode.is_first()) return call.returns(chunk.value_or(text));
    if (!chunk || announce(response->coding) != Status::ok ||
        kiv_response_header_add("Vary: Accept-Encoding") != Status::ok) {
        // The response begins as plain text, and so must go on as plain text.
        response->handler_is_passive = true;
        response->stream.reset();
        return call.returns(text);
    }
    // Only a chunk that is the whole body knows the length of what is sent.
    kiv_response_body_recoded(mode.is_last() ? std::optional<std::uint64_t>(chunk->size()) : std::nullopt);
    call.returns(*chunk);
}

}  // namespace kiv
