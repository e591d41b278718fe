/*
 * Turns the raw bytes of a tag's value into typed entries and files them under their section. A
 * value arrives as a TagBytes, which pairs a view of all its bytes with a copied, zero-padded
 * first component: numeric formats are decoded from the copy, text and undefined data from the
 * view. Adding an entry also sets the section's bit in sections_found, and kiv_exif_section_list
 * turns such bits back into names. Numeric tags are decoded in the record's byte order, so
 * info.order must be set before they are added.
 */
#include "ext/exif/image_info.h"

#include <algorithm>
#include <bit>

#include "engine/core/errors.h"

namespace kiv {
namespace {

// Indexed by the numeric value of ExifSection, so a section added to the enum needs its name at
// the same position here.
constexpr std::string_view section_names[exif_section_count] = {
    "FILE", "COMPUTED", "ANY_TAG", "IFD0", "THUMBNAIL", "COMMENT",
    "APP0", "EXIF",     "FPIX",    "GPS",  "INTEROP",   "APP12",
};

// Bytes per component, indexed by format number: RATIONAL, format 5, takes 8 for its two 32-bit
// halves.
constexpr std::uint32_t format_sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

void warn_of_floating_point(std::uint16_t format) {
    vorn_report_error(Level::warning, "Found value of type %s", format == format_float ? "single" : "double");
}

float float_of(std::string_view bytes, ByteOrder order) {
    return std::bit_cast<float>(order.u32(bytes));
}

double double_of(std::string_view bytes, ByteOrder order) {
    return std::bit_cast<double>(order.u64(bytes));
}

}  // namespace

std::string_view kiv_exif_section_name(int index) {
    return index >= 0 && index < static_cast<int>(exif_section_count) ? section_names[index] : "";
}

String kiv_exif_section_list(std::uint32_t bits) {
    String list;
    for (size_t index = 0; index < exif_section_count; ++index) {
        // The shift binds tighter than the mask. With bits 0x88, indexes 3 and 7 pass and the list
        // reads "IFD0, EXIF".
        if ((bits & std::uint32_t{1} << index) == 0) continue;
        if (!list.empty()) list += ", ";
        list += section_names[index];
    }
    return list;
}

std::uint32_t exif_format_size(std::uint16_t format) {
    return format < std::size(format_sizes) ? format_sizes[format] : 0;
}

TagBytes TagBytes::of(std::string_view value) {
    TagBytes tag_bytes{.bytes = value};
    // Copies at most eight bytes; a shorter value leaves zeros behind it, so decoding a wide
    // format from a short value stays within the array. The bytes view is only borrowed and must
    // outlive the result.
    std::ranges::copy(value.substr(0, tag_bytes.first.size()), tag_bytes.first.begin());
    return tag_bytes;
}

TagBytes TagBytes::of_field(std::string_view field, std::uint64_t byte_count) {
    // The first component is taken from the whole field before the view is narrowed: a 4-byte
    // field with byte_count 2 keeps all four bytes in first but shows two in bytes.
    TagBytes tag_bytes = of(field);
    tag_bytes.bytes = field.substr(0, byte_count);
    return tag_bytes;
}

std::string_view text_before_nul(std::string_view bytes) {
    // Without a NUL, find gives npos and the whole view is returned.
    return bytes.substr(0, bytes.find('\0'));
}

double kiv_exif_convert_any(const TagBytes& value, std::uint16_t format, ByteOrder order) {
    const std::string_view first = value.first_view();
    switch (format) {
        case format_byte: return static_cast<unsigned char>(first[0]);
        case format_sbyte: return static_cast<signed char>(first[0]);
        case format_short: return order.u16(first);
        case format_sshort: return static_cast<std::int16_t>(order.u16(first));
        case format_long: return order.u32(first);
        case format_slong: return static_cast<std::int32_t>(order.u32(first));
        case format_rational: {
            // The denominator follows the numerator at byte 4. A zero one yields 0 instead of a
            // division: 1/4 gives 0.25, 1/0 gives 0.
            const std::uint32_t denominator = order.u32(first, 4);
            return denominator == 0 ? 0 : static_cast<double>(order.u32(first)) / denominator;
        }
        case format_srational: {
            const auto denominator = static_cast<std::int32_t>(order.u32(first, 4));
            return denominator == 0
                       ? 0
                       : static_cast<double>(static_cast<std::int32_t>(order.u32(first))) / denominator;
        }
        case format_float: warn_of_floating_point(format); return float_of(first, order);
        case format_double: warn_of_floating_point(format); return double_of(first, order);
        // ASCII, UNDEFINED and unknown formats have no numeric reading and count as 0.
        default: return 0;
    }
}

void kiv_exif_add_tag(ExifImageInfo& info, ExifSection section, String name, std::uint16_t tag,
                      std::uint16_t format, const TagBytes& value) {
    ExifTag entry{.tag = tag, .format = format, .name = std::move(name), .value = Long{0}};
    const std::string_view first = value.first_view();
    const ByteOrder order = info.order;
    switch (format) {
        case format_byte: entry.value = Long{static_cast<unsigned char>(first[0])}; break;
        case format_sbyte: entry.value = Long{static_cast<signed char>(first[0])}; break;
        case format_ascii: entry.value = String(text_before_nul(value.bytes)); break;
        case format_short: entry.value = Long{order.u16(first)}; break;
        case format_sshort: entry.value = Long{static_cast<std::int16_t>(order.u16(first))}; break;
        case format_long:
        case format_slong: entry.value = static_cast<Long>(order.u32(first)); break;
        case format_rational:
        case format_srational:
            // Both halves are kept undivided, so a zero denominator needs no special case here.
            entry.value =
                Fraction{static_cast<Long>(order.u32(first)), static_cast<Long>(order.u32(first, 4))};
            break;
        case format_float:
            warn_of_floating_point(format);
            entry.value = double{float_of(first, order)};
            break;
        case format_double:
            warn_of_floating_point(format);
            entry.value = double_of(first, order);
            break;
        // Unlike ASCII, these bytes are kept whole, including any NULs.
        default: entry.value = String(value.bytes); break;
    }
    info.list(section).push_back(std::move(entry));
    info.mark(section);
}

void kiv_exif_add_int(ExifImageInfo& info, ExifSection section, String name, Long value) {
    info.list(section).push_back(
        {.tag = 0xFFFF, .format = format_slong, .name = std::move(name), .value = value});
    info.mark(section);
}

void kiv_exif_add_text(ExifImageInfo& info, ExifSection section, String name, std::string_view text) {
    // Going through the ASCII format means the text is cut at its first NUL.
    kiv_exif_add_tag(info, section, std::move(name), 0xFFFF, format_ascii, TagBytes::of(text));
}

}  // namespace kiv
