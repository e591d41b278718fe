// The walk over a JPEG file's segments up to the image data, and the segments that carry text or EXIF data.
#include <array>

#include "engine/core/errors.h"
#include "ext/exif/exif_reader.h"
#include "ext/standard/images/jpeg_markers.h"

namespace kiv {
namespace {

// Fill bytes are allowed before a marker, but not this many.
constexpr int most_fill_bytes = 7;
constexpr int most_segments = 19;

constexpr unsigned char marker_app12 = 0xEC;
constexpr unsigned char marker_comment = 0xFE;

// A segment's bytes begin with its two length bytes.
constexpr size_t length_bytes = 2;
// Length, precision, height, width and component count.
constexpr size_t frame_header_size = 8;

constexpr std::string_view exif_identifier{"Exif\0\0", 6};
constexpr size_t tiff_block_start = length_bytes + exif_identifier.size();

unsigned big_endian_16(std::string_view bytes, size_t at) {
    return ByteOrder::big().u16(bytes, at);
}

}  // namespace

// The marker after FF D8 and any fill bytes. At the end of the file the length cannot be read either.
bool ExifReader::scan_jpeg() {
    for (int stored = 0; stored < most_segments;) {
        unsigned char marker = 0;
        for (int fill = 0;;) {
            const std::optional<char> byte = file_.read_byte();
            if (!byte || static_cast<unsigned char>(*byte) != 0xFF) {
                marker = byte ? static_cast<unsigned char>(*byte) : 0;
                break;
            }
            if (++fill == most_fill_bytes) {
                vorn_report_error(Level::warning, "too many padding bytes!");
                return false;
            }
        }

        std::array<char, length_bytes> length_field{};
        const bool has_length = file_.read(length_field) == length_field.size();
        const unsigned length = has_length ? big_endian_16({length_field.data(), length_bytes}, 0) : 0;
        if (length < length_bytes) {
            vorn_report_error(Level::warning, "invalid marker");
            return false;
        }
        String segment = String::uninitialized(length);
        const std::span<char> room = segment.writable();
        std::ranges::copy(length_field, room.begin());
        const size_t wanted = length - length_bytes;
        const size_t got = file_.read(room.subspan(length_bytes));
        if (got != wanted) {
            vorn_report_error(Level::warning,
                              "error reading from file: got=x%04X(=%d) != itemlen-2=x%04X(=%d)",
                              static_cast<unsigned>(got), static_cast<int>(got),
                              static_cast<unsigned>(wanted), static_cast<int>(wanted));
            return false;
        }
        ++stored;

        const std::string_view data = segment.view();
        if (jpeg::is_frame_header(marker)) {
            // A later frame header overrides an earlier one; one too short to hold the fields changes
            // nothing.
            if (data.size() >= frame_header_size) {
                info_.height = static_cast<Long>(big_endian_16(data, 3));
                info_.width = static_cast<Long>(big_endian_16(data, 5));
                info_.is_color = data[7] == 3 ? 1 : 0;
            }
            continue;
        }
        switch (marker) {
            case jpeg::end_of_image:
                vorn_report_error(Level::warning, "No image in jpeg!");
                return (info_.sections_found & ~section_bit(ExifSection::computed)) != 0;
            case jpeg::start_of_scan: return true;
            case jpeg::app1:
                // Only the first APP1 is looked at, even when it holds something else than EXIF data.
                if (app1_seen_) break;
                app1_seen_ = true;
                info_.mark(ExifSection::exif);
                process_app1(data);
                break;
            case marker_app12: process_app12(data); break;
            case marker_comment:
                kiv_exif_add_tag(info_, ExifSection::comment, "Comment", 0xFFFE, format_ascii,
                                 TagBytes::of(data.substr(length_bytes)));
                break;
            default: break;
        }
    }
    return true;
}

void ExifReader::process_app1(std::string_view segment) {
    if (segment.size() < tiff_block_start ||
        segment.substr(length_bytes, exif_identifier.size()) != exif_identifier) {
        vorn_report_error(Level::warning, "Incorrect APP1 Exif Identifier Code");
        return;
    }
    process_tiff_header(segment.substr(tiff_block_start));
}

// A company name, and after its NUL what the company has to say.
void ExifReader::process_app12(std::string_view segment) {
    const std::string_view body = segment.substr(length_bytes);
    const std::string_view company = text_before_nul(body);
    if (company.empty()) return;
    kiv_exif_add_text(info_, ExifSection::app12, "Company", company);
    if (company.size() + 1 < body.size())
        kiv_exif_add_text(info_, ExifSection::app12, "Info", body.substr(company.size() + 1));
}

void ExifReader::process_tiff_header(std::string_view block) {
    constexpr std::uint16_t tiff_magic = 42;
    constexpr std::uint32_t first_directory = 8;
    const std::string_view byte_order = block.substr(0, 2);
    if (byte_order == "II") {
        info_.order.big_endian = false;
    } else if (byte_order == "MM") {
        info_.order.big_endian = true;
    } else {
        vorn_report_error(Level::warning, "Invalid TIFF alignment marker.");
        return;
    }
    if (block.size() < first_directory || info_.order.u16(block, 2) != tiff_magic ||
        info_.order.u32(block, 4) != first_directory) {
        vorn_report_error(Level::warning, "Invalid TIFF start (1)");
        return;
    }
    process_block_directory(ExifBlock::held(block), first_directory, ExifSection::ifd0);
    if (info_.focal_plane_x_res != 0) {
        info_.ccd_width =
            static_cast<float>(info_.exif_image_width * info_.focal_plane_units / info_.focal_plane_x_res);
    }
}

}  // namespace kiv
