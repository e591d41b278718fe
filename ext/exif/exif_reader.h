// The state of one read: the record, the stream, and the directories already met.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ext/exif/image_info.h"
#include "main/files/file_stream.h"

namespace kiv {

// The layout of a directory: a count of entries, the entries, and the offset of the next directory. An entry
// holds its tag, format, count, and its value itself when that fits in four bytes, else the value's offset.
inline constexpr std::uint64_t entry_size = 12;
inline constexpr std::uint64_t count_size = 2;
inline constexpr std::uint64_t link_size = 4;
inline constexpr std::uint64_t inline_value_size = 4;

// Bytes that hold directories and their values. Offsets in them count in a frame of their own: from the
// TIFF header for a JPEG's APP1 block, from the file's start for a TIFF file, where the block begins at its
// directory. `base` is the offset of the first byte. A TIFF block holds only its directory in memory: the
// rest, up to `end`, stays in the file until a value is read.
struct ExifBlock {
    std::string_view bytes;
    std::int64_t base = 0;
    std::int64_t end = 0;

    static ExifBlock held(std::string_view bytes) { return {bytes, 0, std::ssize(bytes)}; }

    bool holds(std::int64_t offset, std::uint64_t count) const {
        return offset >= base && static_cast<std::uint64_t>(offset - base) + count <= bytes.size();
    }
    std::string_view at(std::int64_t offset, std::uint64_t count) const {
        return bytes.substr(static_cast<size_t>(offset - base), count);
    }
};

class ExifReader {
public:
    ExifReader(ExifImageInfo& info, FileStream& file);

    bool read();

private:
    // A file holds at most this many directories, which are each read once.
    static constexpr size_t most_directories = 20;

    // jpeg_segments.cpp
    bool scan_jpeg();
    void process_app1(std::string_view segment);
    void process_app12(std::string_view segment);
    void process_tiff_header(std::string_view block);

    // directory_entries.cpp
    void process_block_directory(const ExifBlock& block, std::uint64_t offset, ExifSection section);
    void process_tag(const ExifBlock& block, std::int64_t entry_position, ExifSection section,
                     bool follow_pointers);
    std::optional<std::string_view> value_bytes(const ExifBlock& block, std::int64_t entry_position,
                                                std::uint16_t tag, std::uint64_t byte_count, String& outside);
    void apply_tag(const ExifBlock& block, ExifSection section, std::uint16_t tag, std::uint16_t format,
                   TagBytes& value, String& edited, bool follow_pointers);
    void follow_pointer(const ExifBlock& block, std::uint16_t tag, const TagBytes& value);
    void copy_jpeg_thumbnail(const ExifBlock& block);
    void split_copyright(std::string_view value);
    void read_user_comment(String& value);

    // tiff_directories.cpp
    void read_tiff_directory(std::uint32_t dir_offset, ExifSection section);
    void read_tiff_thumbnail();
    std::optional<String> read_from_file(std::int64_t offset, std::uint64_t count);
    String read_zero_filled(std::int64_t offset, size_t count);

    // True the first time a directory is met, while there are slots left.
    bool admit_directory(std::int64_t offset);

    ExifImageInfo& info_;
    FileStream& file_;
    std::vector<std::int64_t> directories_;
    bool app1_seen_ = false;
    // What the values of more than 4 bytes may take in all. Real files hold each value once, within the file;
    // a hostile one could name the same bytes from every entry of 20 directories.
    std::int64_t value_budget_ = 0;
};

}  // namespace kiv
