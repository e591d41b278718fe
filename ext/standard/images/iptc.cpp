// IPTC-NAA datasets, and the APP13 segment that carries them in a JPEG file.
#include "ext/standard/images/iptc.h"

#include "engine/core/bailout.h"
#include "ext/standard/images/byte_fields.h"
#include "ext/standard/images/jpeg_markers.h"
#include "main/output/output.h"

namespace kiv {
namespace {

constexpr std::string_view application_record_start{"\x1C\x02", 2};
constexpr char tag_marker = '\x1C';
constexpr size_t short_header = 5;  // the marker, record and dataset numbers, and a 16-bit length
constexpr size_t long_header = 9;   // with the top bit of that length set: two bytes more and a 32-bit length
constexpr unsigned char long_length_flag = 0x80;

// FF ED, the segment's length, "Photoshop 3.0" and a NUL, then one image resource: "8BIM", the id 0x0404 of
// IPTC-NAA data, an empty name padded to two bytes, and the size of the data as 32 bits.
constexpr std::string_view app13_header{"\xFF\xED\0\0Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0\0", 30};
constexpr size_t app13_length_position = 2;
constexpr size_t app13_size_position = 28;

String app13_segment(std::string_view iptc) {
    const size_t padded = iptc.size() + iptc.size() % 2;
    const size_t length = app13_header.size() - app13_length_position + padded;
    String segment(app13_header);
    const std::span<char> header = segment.writable();
    header[app13_length_position] = static_cast<char>(length >> 8);
    header[app13_length_position + 1] = static_cast<char>(length);
    header[app13_size_position] = static_cast<char>(padded >> 8);
    header[app13_size_position + 1] = static_cast<char>(padded);
    segment += iptc;
    if (padded != iptc.size()) segment += '\0';
    return segment;
}

// Each byte goes out as it is read, one at a time, so that an output level sees each on its own.
class JpegCopy {
public:
    JpegCopy(Stream& file, const EmbedOutput& output) : file_(file), output_(output) {}

    bool wants_output() const { return output_.copy != nullptr || output_.to_response; }

    void put(char byte) {
        if (output_.copy != nullptr) output_.copy->push_back(byte);
        if (output_.to_response) kiv_output_write({&byte, 1});
    }

    void put(std::string_view bytes) {
        for (const char byte : bytes) put(byte);
    }

    std::optional<unsigned char> read() {
        vorn_poll_interrupt();
        const std::optional<char> byte = file_.read_byte();
        return byte ? std::optional<unsigned char>(static_cast<unsigned char>(*byte)) : std::nullopt;
    }

    std::optional<unsigned char> copy_byte() {
        const std::optional<unsigned char> byte = read();
        if (byte) put(static_cast<char>(*byte));
        return byte;
    }

    // Copies up to and including the next 0xFF, and the fill after it. The end of the file reads as D9.
    unsigned char next_marker() {
        for (std::optional<unsigned char> byte; (byte = copy_byte()) != jpeg::marker_prefix;) {
            if (!byte) return jpeg::end_of_image;
        }
        while (const std::optional<unsigned char> byte = read()) {
            if (*byte != jpeg::marker_prefix) return *byte;
            put(static_cast<char>(*byte));
        }
        return jpeg::end_of_image;
    }

    // None when the file ends within the two bytes.
    std::optional<std::uint16_t> length(bool copied) {
        const std::optional<unsigned char> high = copied ? copy_byte() : read();
        const std::optional<unsigned char> low = high ? (copied ? copy_byte() : read()) : std::nullopt;
        if (!low) return std::nullopt;
        return static_cast<std::uint16_t>(*high << 8 | *low);
    }

    // A length too short to count itself takes the rest of the file.
    void copy_segment() {
        const std::optional<std::uint16_t> length = this->length(true);
        if (!length) return;
        if (*length < 2) return copy_rest();
        for (size_t left = *length - 2; left > 0 && copy_byte(); --left) {
        }
    }

    void skip_segment() {
        const std::optional<std::uint16_t> length = this->length(false);
        if (!length) return;
        if (*length < 2) return skip_rest();
        for (size_t left = *length - 2; left > 0 && read(); --left) {
        }
    }

    void copy_rest() {
        while (copy_byte()) {
        }
    }

    void skip_rest() {
        while (read()) {
        }
    }

private:
    Stream& file_;
    const EmbedOutput& output_;
};

}  // namespace

std::vector<IptcDataset> kiv_iptc_datasets(std::string_view block) {
    std::vector<IptcDataset> datasets;
    size_t position = std::min(block.find(application_record_start), block.size());
    // A dataset of empty data at the very end is not read, as scripts have always seen.
    while (block.size() - position > short_header && block[position] == tag_marker) {
        vorn_poll_interrupt();
        const bool is_long = (static_cast<unsigned char>(block[position + 3]) & long_length_flag) != 0;
        if (is_long && block.size() - position < long_header) break;
        const size_t header = is_long ? long_header : short_header;
        const std::uint64_t length =
            is_long ? ByteOrder::big().u32(block, position + 5) : ByteOrder::big().u16(block, position + 3);
        const std::uint64_t start = position + header;
        if (start + length > block.size()) break;
        datasets.push_back({.record = static_cast<unsigned char>(block[position + 1]),
                            .number = static_cast<unsigned char>(block[position + 2]),
                            .data = block.substr(start, length)});
        position = start + length;
    }
    return datasets;
}

// An APP13 that stands before the first APP0 is dropped all the same, and then nothing is inserted: the rest
// of the file is copied as it is.
bool kiv_iptc_embed(Stream& file, std::string_view iptc, const EmbedOutput& output) {
    JpegCopy copy(file, output);
    if (copy.copy_byte() != jpeg::marker_prefix || copy.copy_byte() != jpeg::start_of_image) return false;
    if (!copy.wants_output()) return true;  // nothing that follows could fail

    bool inserted = false;
    while (true) {
        const unsigned char marker = copy.next_marker();
        if (marker == jpeg::end_of_image) return true;
        if (marker != jpeg::app13) copy.put(static_cast<char>(marker));
        switch (marker) {
            case jpeg::app0:
                copy.copy_segment();
                if (!std::exchange(inserted, true)) copy.put(app13_segment(iptc));
                break;
            case jpeg::start_of_scan: copy.copy_rest(); return true;
            case jpeg::app13:
                copy.skip_segment();
                copy.copy_rest();
                return true;
            default: copy.copy_segment(); break;
        }
    }
}

}  // namespace kiv
