// What the EXIF reader gathers from one file: derived values, the tags of each section, and the operations
// that add entries and name the sections.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/value/string.h"
#include "ext/standard/images/byte_fields.h"

namespace kiv {

// The bits of sections_found follow this order, and so do the names.
enum class ExifSection : int {
    file,
    computed,
    any_tag,
    ifd0,
    thumbnail,
    comment,
    app0,  // nothing ever marks it
    exif,
    fpix,  // nothing ever marks it
    gps,
    interop,
    app12,
};
inline constexpr size_t exif_section_count = 12;

// The empty text for an index that names no section.
std::string_view kiv_exif_section_name(int index);

constexpr std::uint32_t section_bit(ExifSection section) {
    return std::uint32_t{1} << static_cast<int>(section);
}

// The names of the sections whose bits are set, in index order, separated by a comma and a space.
String kiv_exif_section_list(std::uint32_t bits);

// The TIFF 6.0 field types.
enum ExifFormat : std::uint16_t {
    format_none = 0,
    format_byte = 1,
    format_ascii = 2,
    format_short = 3,
    format_long = 4,
    format_rational = 5,
    format_sbyte = 6,
    format_undefined = 7,
    format_sshort = 8,
    format_slong = 9,
    format_srational = 10,
    format_float = 11,
    format_double = 12,
};
inline constexpr std::uint16_t last_exif_format = format_double;

// 0 for format 0; the caller has refused formats above the last.
std::uint32_t exif_format_size(std::uint16_t format);

// A tag's value as a directory entry gives it.
struct TagBytes {
    std::string_view bytes;       // all byte_count bytes
    std::array<char, 8> first{};  // the first component's bytes: those of the value, or the 4-byte field when
                                  // the value is inline, zero-padded

    static TagBytes of(std::string_view value);
    static TagBytes of_field(std::string_view field, std::uint64_t byte_count);
    std::string_view first_view() const { return {first.data(), first.size()}; }
};

struct Fraction {
    Long numerator;
    Long denominator;
};

// One entry of a section's list. Only the first component of a numeric tag is kept.
struct ExifTag {
    std::uint16_t tag = 0;
    std::uint16_t format = 0;
    String name;
    std::variant<Long, double, Fraction, String> value;
};

// Zero-filled, filled by the reader, read by the caller; one for each call.
struct ExifImageInfo {
    String file_name;
    Long file_date_time = 0;
    std::int64_t file_size = 0;  // the true size, for every bounds test
    Long shown_file_size = 0;
    int file_type = 0;  // 0 unknown, 2 JPEG, 7 TIFF "II", 8 TIFF "MM"
    Long height = 0;
    Long width = 0;
    Long is_color = 0;
    // 32-bit where the computed texts are made from 32-bit arithmetic.
    float aperture_f_number = 0;
    float exposure_time = 0;  // negative once an ExposureTime tag was met
    double focal_plane_units = 0;
    float ccd_width = 0;
    double focal_plane_x_res = 0;
    Long exif_image_width = 0;
    float focal_length = 0;
    float distance = 0;
    ByteOrder order;
    std::optional<String> user_comment;
    String user_comment_encoding;
    std::optional<String> thumbnail;  // the kept bytes, which carry their own length
    Long thumbnail_size = 0;
    Long thumbnail_offset = 0;
    std::uint32_t sections_found = 0;
    std::array<std::vector<ExifTag>, exif_section_count> tags;
    bool read_thumbnail = false;

    bool is_tiff() const { return file_type == tiff_intel || file_type == tiff_motorola; }

    void mark(ExifSection section) { sections_found |= section_bit(section); }
    bool found(ExifSection section) const { return (sections_found & section_bit(section)) != 0; }
    std::vector<ExifTag>& list(ExifSection section) { return tags[static_cast<size_t>(section)]; }

    static constexpr int jpeg = 2;
    static constexpr int tiff_intel = 7;
    static constexpr int tiff_motorola = 8;
};

// The first component as a number. FLOAT and DOUBLE values warn that they were met.
double kiv_exif_convert_any(const TagBytes& value, std::uint16_t format, ByteOrder order);

// Appends an entry and marks the section. `value.bytes` holds byte_count bytes.
void kiv_exif_add_tag(ExifImageInfo& info, ExifSection section, String name, std::uint16_t tag,
                      std::uint16_t format, const TagBytes& value);

// An SLONG entry with tag 0xFFFF.
void kiv_exif_add_int(ExifImageInfo& info, ExifSection section, String name, Long value);

// An ASCII entry with tag 0xFFFF.
void kiv_exif_add_text(ExifImageInfo& info, ExifSection section, String name, std::string_view text);

// The bytes before the first NUL, within the view.
std::string_view text_before_nul(std::string_view bytes);

}  // namespace kiv
