// The directories of a TIFF file, which are read from the file one at a time.
#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/sizes.h"
#include "ext/exif/exif_reader.h"

namespace kiv {
namespace {

constexpr std::uint16_t image_width = 0x0100;
constexpr std::uint16_t image_length = 0x0101;
constexpr std::uint16_t photometric_interpretation = 0x0106;
constexpr std::uint16_t exif_image_width = 0xA002;
constexpr std::uint16_t exif_image_length = 0xA003;
constexpr std::uint16_t exif_pointer = 0x8769;
constexpr std::uint16_t gps_pointer = 0x8825;
constexpr std::uint16_t interoperability_pointer = 0xA005;

unsigned long long figure(std::int64_t number) {
    return static_cast<unsigned long long>(number);
}

// The colour flag for each photometric interpretation; other values leave it.
std::optional<Long> is_color_of(Long interpretation) {
    switch (interpretation) {
        case 0:
        case 1:
        case 4: return 0;
        case 2:
        case 3:
        case 5:
        case 6:
        case 8: return 1;
        default: return std::nullopt;
    }
}

}  // namespace

// A directory's block covers its own bytes and every value beyond 4 bytes that its entries name after it.
// Only the directory is held; a value is read from the file when its entry is taken.
void ExifReader::read_tiff_directory(std::uint32_t dir_offset, ExifSection section) {
    if (!admit_directory(dir_offset)) return;
    const std::int64_t file_size = info_.file_size;
    const ByteOrder order = info_.order;
    if (std::int64_t{dir_offset} + static_cast<std::int64_t>(count_size) > file_size) {
        vorn_fatal_error("Error in TIFF: filesize(x%04llX) less than size of IFD dir(x%04llX)",
                         figure(file_size), figure(std::int64_t{dir_offset} + count_size));
    }
    String block = read_zero_filled(dir_offset, count_size);
    const std::uint64_t count = order.u16(block.view());
    const std::uint64_t directory_size = count_size + count * entry_size + link_size;
    if (dir_offset + directory_size > static_cast<std::uint64_t>(file_size)) {
        vorn_fatal_error("Error in TIFF: filesize(x%04llX) less than size of IFD dir(x%04llX)",
                         figure(file_size), figure(static_cast<std::int64_t>(directory_size)));
    }
    block += read_zero_filled(std::int64_t{dir_offset} + static_cast<std::int64_t>(count_size),
                              directory_size - count_size);

    std::int64_t block_size = static_cast<std::int64_t>(directory_size);
    for (std::uint64_t index = 0; index < count; ++index) {
        const std::string_view entry = block.view().substr(count_size + index * entry_size, entry_size);
        const std::uint16_t tag = order.u16(entry, 0);
        std::uint16_t format = order.u16(entry, 2);
        if (format > last_exif_format) {
            vorn_report_error(Level::warning, "Error in TIFF: Illegal format, suppose bytes");
            format = format_byte;
        }
        const std::uint64_t byte_count = std::uint64_t{order.u32(entry, 4)} * exif_format_size(format);
        if (byte_count > inline_value_size) {
            const auto value_end = static_cast<std::int64_t>(order.u32(entry, 8) + byte_count);
            block_size = std::max(block_size, value_end - std::int64_t{dir_offset});
            continue;
        }
        if (format != format_short && format != format_sshort && format != format_long &&
            format != format_slong)
            continue;
        const Long number = format == format_short    ? Long{order.u16(entry, 8)}
                            : format == format_sshort ? Long{static_cast<std::int16_t>(order.u16(entry, 8))}
                                                      : static_cast<Long>(order.u32(entry, 8));
        if (tag == image_width || tag == exif_image_width) {
            info_.width = number;
        } else if (tag == image_length || tag == exif_image_length) {
            info_.height = number;
        } else if (tag == photometric_interpretation) {
            if (const std::optional<Long> is_color = is_color_of(number)) info_.is_color = *is_color;
        }
    }
    if (block_size > file_size) {
        vorn_fatal_error("Error in TIFF: filesize(x%04llX) less than size of IFD(x%04llX)", figure(file_size),
                         figure(block_size));
    }

    const ExifBlock in_memory{.bytes = block.view(), .base = dir_offset, .end = dir_offset + block_size};
    for (std::uint64_t index = 0; index < count; ++index) {
        const std::int64_t position = dir_offset + static_cast<std::int64_t>(count_size + index * entry_size);
        const std::string_view entry = in_memory.at(position, entry_size);
        const std::uint16_t tag = order.u16(entry, 0);
        if (tag == exif_pointer || tag == gps_pointer || tag == interoperability_pointer) {
            const ExifSection target = tag == exif_pointer  ? ExifSection::exif
                                       : tag == gps_pointer ? ExifSection::gps
                                                            : ExifSection::interop;
            info_.mark(target);
            read_tiff_directory(order.u32(entry, 8), target);
        } else {
            process_tag(in_memory, position, section, false);
        }
        vorn_poll_interrupt();
    }

    const std::uint32_t link = order.u32(block.view(), directory_size - link_size);
    if (link == 0 || section == ExifSection::thumbnail) return;
    read_tiff_directory(link, ExifSection::thumbnail);
    if (info_.thumbnail_offset != 0 && info_.thumbnail_size != 0) read_tiff_thumbnail();
}

// The thumbnail lies anywhere in the file; one that does not lie wholly within it is not kept.
void ExifReader::read_tiff_thumbnail() {
    if (!info_.read_thumbnail) return;
    const Long offset = info_.thumbnail_offset;
    const Long size = info_.thumbnail_size;
    if (offset < 0 || size <= 0 || std::int64_t{offset} + size > info_.file_size) return;
    if (std::optional<String> bytes = read_from_file(offset, static_cast<std::uint64_t>(size)))
        info_.thumbnail = std::move(*bytes);
}

// Bytes that lie wholly within the file. The position in the file is kept.
std::optional<String> ExifReader::read_from_file(std::int64_t offset, std::uint64_t count) {
    const std::optional<std::int64_t> position = file_.position();
    if (!position || !file_.seek(offset, SEEK_SET)) {
        vorn_report_error(Level::warning, "File corrupt: End of file reached.");
        return std::nullopt;
    }
    String bytes = String::uninitialized(static_cast<size_t>(count));
    const size_t got = file_.read(bytes.writable());
    file_.seek(*position, SEEK_SET);
    if (got == count) return bytes;
    vorn_report_error(Level::warning, "File corrupt: End of file reached.");
    return std::nullopt;
}

// What lies beyond the end of the file reads as zeros.
String ExifReader::read_zero_filled(std::int64_t offset, size_t count) {
    String bytes(std::string_view{});
    bytes.append(count, '\0');
    if (file_.seek(offset, SEEK_SET)) file_.read(bytes.writable());
    return bytes;
}

}  // namespace kiv
