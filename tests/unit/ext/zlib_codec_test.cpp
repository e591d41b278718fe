/*
 * Checks the codec against zlib called directly. A reference helper compresses each sample in a
 * single deflate call, and the codec's output must match it byte for byte, so the expected bytes
 * follow whatever zlib the test is linked with. The reference output also serves as packed input
 * for the inflating tests, which vary the output limit and the place where the stream ends.
 */
#include <gtest/gtest.h>

#include <random>

#include "ext/zlib/codec.h"

namespace kiv {
namespace {

// Inputs of a few pieces each, which the library compresses in different ways.
std::vector<std::string> sample_inputs() {
    // Default seeding gives the same sequence on every run, so a failure can be repeated.
    std::minstd_rand random;
    std::string noise;
    std::string text;
    while (noise.size() < (size_t{5} << 18)) noise += static_cast<char>(random());
    while (text.size() < (size_t{3} << 19)) text += "word" + std::to_string(random() % 5000) + ' ';
    // The three filled inputs hold at least 1,310,720, 1,572,864 and 1,179,649 bytes, all above
    // one megabyte (1,048,576).
    return {noise, text, std::string((size_t{9} << 17) + 1, '\0'), ""};
}

// One call of the library over the whole input, as the codec made it before it took input in pieces.
std::string deflated_at_once(std::string_view input, Framing framing, int level, int flush_mode) {
    // Negative window bits make zlib write bare deflate data. Gzip framing uses that too, since
    // its header and trailer are added by hand below.
    const int window_bits = framing == Framing::zlib ? MAX_WBITS : -MAX_WBITS;
    const int memory_level = framing == Framing::zlib ? 8 : MAX_MEM_LEVEL;
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, window_bits, memory_level, Z_DEFAULT_STRATEGY), Z_OK);
    std::string output(deflateBound(&stream, input.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    deflate(&stream, flush_mode);
    output.resize(output.size() - stream.avail_out);
    if (framing == Framing::gzip) {
        // deflate has moved next_in past what it consumed, so stepping back by total_in finds the
        // start of the input again.
        const uLong crc = crc32(0, stream.next_in - stream.total_in, static_cast<uInt>(stream.total_in));
        output = std::string(gzip_header) + output;
        // The gzip trailer is the checksum, then the input length, each as four bytes with the
        // lowest first: length 1,179,649 (0x120001) becomes 01 00 12 00.
        for (const uLong number : {crc, stream.total_in})
            for (const int shift : {0, 8, 16, 24}) output += static_cast<char>(number >> shift);
    }
    deflateEnd(&stream);
    return output;
}

TEST(ZlibCodec, DeflatesInPiecesAsInOneCall) {
    for (const std::string& input : sample_inputs()) {
        for (const Framing framing : {Framing::raw, Framing::zlib, Framing::gzip}) {
            for (const int level : {0, 1, 9}) {
                SCOPED_TRACE(testing::Message() << input.size() << " bytes, framing "
                                                << static_cast<int>(framing) << ", level " << level);
                String finished;
                EXPECT_EQ(Deflater(framing, level).finish(input, finished), Z_OK);
                EXPECT_EQ(finished.view(), deflated_at_once(input, framing, level, Z_FINISH));
                // The reference appends the gzip trailer whatever the flush mode, so it cannot
                // stand for a gzip stream that is flushed but unfinished.
                if (framing == Framing::gzip) continue;
                String flushed;
                EXPECT_EQ(Deflater(framing, level).flush(input, flushed), Z_OK);
                EXPECT_EQ(flushed.view(), deflated_at_once(input, framing, level, Z_SYNC_FLUSH));
            }
        }
    }
}

TEST(ZlibCodec, InflatesUpToTheLimit) {
    for (const std::string& input : sample_inputs()) {
        // For an empty input, the limit of size() - 1 below would wrap round to the largest
        // size_t.
        if (input.empty()) continue;
        const std::string packed = deflated_at_once(input, Framing::zlib, 1, Z_FINISH);
        SCOPED_TRACE(testing::Message() << input.size() << " bytes in " << packed.size());
        String whole;
        EXPECT_EQ(inflate_whole(Framing::zlib, packed, input.size(), whole), Z_OK);
        EXPECT_EQ(whole.view(), input);
        String cut;
        EXPECT_EQ(inflate_whole(Framing::zlib, packed, input.size() - 1, cut), Z_BUF_ERROR);
        // The byte dropped belongs to the checksum after the data, so even with room for the whole
        // output the stream must count as incomplete.
        EXPECT_EQ(inflate_whole(Framing::zlib, packed.substr(0, packed.size() - 1), input.size(), cut),
                  Z_BUF_ERROR);
    }
}

// Stored data of about a megabyte puts the end of the stream a few bytes after the last byte of output, at
// each of the places that the input's pieces may cut it.
TEST(ZlibCodec, ReadsTheEndOfTheStreamOnceTheOutputIsWhole) {
    // Input sizes run from 1,048,480 to 1,048,511, just under a megabyte; the block headers and
    // checksum come on top.
    for (size_t extra = 0; extra < 32; ++extra) {
        const std::string input((size_t{1} << 20) - 96 + extra, 'x');
        const std::string packed = deflated_at_once(input, Framing::zlib, Z_NO_COMPRESSION, Z_FINISH);
        String output;
        EXPECT_EQ(inflate_whole(Framing::zlib, packed, input.size(), output), Z_OK) << packed.size();
    }
}

}  // namespace
}  // namespace kiv
