// Directories held in memory and their entries: the bounds of each value, and what the tags compute.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/sizes.h"
#include "engine/value/number_text.h"
#include "ext/exif/exif_reader.h"
#include "ext/exif/tag_names.h"

namespace kiv {
namespace {

// A JPEG segment states its length in 16 bits, so a thumbnail inside one cannot be longer.
constexpr std::uint64_t longest_jpeg_thumbnail = 65535;

namespace tags {
// Looked at only in a thumbnail directory, where it gives the thumbnail's start just as
// jpeg_interchange_format does.
constexpr std::uint16_t strip_offsets = 0x0111;
constexpr std::uint16_t jpeg_interchange_format = 0x0201;
constexpr std::uint16_t jpeg_interchange_format_length = 0x0202;
constexpr std::uint16_t copyright = 0x8298;
constexpr std::uint16_t exposure_time = 0x829A;
constexpr std::uint16_t exif_pointer = 0x8769;
constexpr std::uint16_t gps_pointer = 0x8825;
constexpr std::uint16_t shutter_speed_value = 0x9201;
constexpr std::uint16_t aperture_value = 0x9202;
constexpr std::uint16_t max_aperture_value = 0x9205;
constexpr std::uint16_t subject_distance = 0x9206;
constexpr std::uint16_t focal_length = 0x920A;
constexpr std::uint16_t user_comment = 0x9286;
constexpr std::uint16_t exif_image_width = 0xA002;
constexpr std::uint16_t interoperability_pointer = 0xA005;
constexpr std::uint16_t focal_plane_x_resolution = 0xA20E;
constexpr std::uint16_t focal_plane_resolution_unit = 0xA210;
}  // namespace tags

// Millimetres for each focal-plane resolution unit; 1 means none was given.
std::optional<double> millimetres_per_unit(Long unit) {
    // The values show the units: 2 is the inch, 3 the centimetre, 4 the millimetre, 5 the
    // micrometre, and 1 is taken as the inch. For any other number the caller keeps the units it
    // had.
    switch (unit) {
        case 1:
        case 2: return 25.4;
        case 3: return 10;
        case 4: return 1;
        case 5: return 0.001;
        default: return std::nullopt;
    }
}

// The last branch takes every other tag, so this must be called with one of the three pointer tags
// only, as apply_tag's switch ensures.
ExifSection section_of_pointer(std::uint16_t tag) {
    return tag == tags::exif_pointer  ? ExifSection::exif
           : tag == tags::gps_pointer ? ExifSection::gps
                                      : ExifSection::interop;
}

}  // namespace

// Each offset is entered before its directory is read, so a directory that links or points back to
// itself, or to one already begun, is refused the second time. With the limit on their number this
// also bounds the recursion through process_block_directory. The refusal gives no warning.
bool ExifReader::admit_directory(std::int64_t offset) {
    if (directories_.size() >= most_directories || std::ranges::count(directories_, offset) != 0)
        return false;
    directories_.push_back(offset);
    return true;
}

// A count that does not fit before the block's end counts as 0, so the directory still ends past it.
void ExifReader::process_block_directory(const ExifBlock& block, std::uint64_t offset, ExifSection section) {
    if (!admit_directory(static_cast<std::int64_t>(offset))) return;
    info_.mark(ExifSection::ifd0);
    const std::uint64_t length = block.bytes.size();
    // With 100 bytes and offset 99, the count would need bytes 99 and 100, so it is taken as 0 and
    // end becomes 101, which the test below refuses. With offset 8 and a count of 3, the entries
    // start at 10, 22 and 34, and end is 46, where the link lies.
    const std::uint64_t count = offset + count_size <= length ? info_.order.u16(block.bytes, offset) : 0;
    const std::uint64_t end = offset + count_size + count * entry_size;
    if (end > length) {
        vorn_report_error(Level::warning,
                          "Illegally sized directory x%04llX + 2 + x%04llX*12 = x%04llX > x%04llX",
                          static_cast<unsigned long long>(offset), static_cast<unsigned long long>(count),
                          static_cast<unsigned long long>(end), static_cast<unsigned long long>(length));
        return;
    }
    for (std::uint64_t index = 0; index < count; ++index) {
        process_tag(block, static_cast<std::int64_t>(offset + count_size + index * entry_size), section,
                    true);
    }
    // A block that stops right after the last entry has no link, which is accepted silently, like
    // a link of 0.
    if (end + link_size > length) return;
    const std::uint32_t link = info_.order.u32(block.bytes, end);
    if (link == 0) return;
    // A link equal to the length passes here, but the call below then finds no room for a count
    // and warns of the directory's size.
    if (link > length) {
        vorn_report_error(Level::warning, "Illegal directory offset");
        return;
    }
    // Whatever is reached by a link counts as a thumbnail directory, further links included. Its
    // tags therefore set only the thumbnail's fields in apply_tag.
    process_block_directory(block, link, ExifSection::thumbnail);
}

// Finds the value's bytes, lets apply_tag act on them, then records the entry. That order matters
// twice: a user comment is recorded as edited, and the entries of a directory behind a pointer are
// recorded before the pointer's own entry.
void ExifReader::process_tag(const ExifBlock& block, std::int64_t entry_position, ExifSection section,
                             bool follow_pointers) {
    const std::string_view entry = block.at(entry_position, entry_size);
    const ByteOrder order = info_.order;
    const std::uint16_t tag = order.u16(entry, 0);
    const std::uint16_t format = order.u16(entry, 2);
    if (format > last_exif_format) {
        vorn_report_error(Level::warning, "Illegal format code in IFD");
        return;
    }
    // Multiplied in 64 bits, since a 32-bit component count times the size of one component can
    // exceed 32 bits and would wrap to a small, acceptable length.
    const std::uint64_t byte_count = std::uint64_t{order.u32(entry, 4)} * exif_format_size(format);

    TagBytes value;
    // Owns the bytes of a value read from outside the block's memory. `value` only views them, so
    // this string, like `edited` below, must live until the entry has been added.
    String outside;
    // Up to 4 bytes sit in the entry itself, at bytes 8 to 11. Three 2-byte numbers make 6, so for
    // them the same four bytes hold an offset instead.
    if (byte_count <= inline_value_size) {
        value = TagBytes::of_field(entry.substr(8, inline_value_size), byte_count);
    } else {
        const std::optional<std::string_view> bytes =
            value_bytes(block, entry_position, tag, byte_count, outside);
        if (!bytes) return;
        value = TagBytes::of(*bytes);
    }
    info_.mark(ExifSection::any_tag);

    String edited;
    apply_tag(block, section, tag, format, value, edited, follow_pointers);
    kiv_exif_add_tag(info_, section, kiv_exif_entry_name(tag), tag, format, value);
}

// Where a value of more than 4 bytes lies: in the block after its entry or, in a TIFF file, anywhere in the
// file. Both tests are made in the frame of the offset.
std::optional<std::string_view> ExifReader::value_bytes(const ExifBlock& block, std::int64_t entry_position,
                                                        std::uint16_t tag, std::uint64_t byte_count,
                                                        String& outside) {
    const std::uint32_t offset = info_.order.u32(block.at(entry_position, entry_size), 8);
    const std::uint64_t value_end = std::uint64_t{offset} + byte_count;
    // Only an offset before the entry's own start is ruled out, and a TIFF file may still have
    // such a value through in_file.
    const bool before_entry = offset < entry_position;
    const bool in_block = !before_entry && value_end <= static_cast<std::uint64_t>(block.end);
    const bool in_file = info_.is_tiff() && value_end <= static_cast<std::uint64_t>(info_.file_size);
    const auto name = [tag] { return kiv_exif_entry_name(tag); };
    if ((in_block || in_file) && byte_count <= max_size) {
        // Many entries may name the same bytes, so bounds alone would not limit the total read.
        // The budget is shared by all calls and charged before the read, so a failed read uses it
        // up too. The cast is exact, as byte_count is at most max_size here.
        if (static_cast<std::int64_t>(byte_count) > value_budget_) {
            vorn_report_error(
                Level::warning,
                "process tag(x%04X=%s): Illegal pointer offset(x%04X + x%04llX): the values read "
                "exceed the file's size",
                unsigned{tag}, name().c_str(), offset, static_cast<unsigned long long>(byte_count));
            return std::nullopt;
        }
        value_budget_ -= static_cast<std::int64_t>(byte_count);
        // Bytes already in memory are viewed in place, and `outside` stays empty.
        if (block.holds(offset, byte_count)) return block.at(offset, byte_count);
        // The rest of a TIFF block reads as zeros past the end of the file; a value elsewhere must lie within
        // it.
        std::optional<String> read =
            in_block ? read_zero_filled(offset, byte_count) : read_from_file(offset, byte_count);
        if (!read) return std::nullopt;
        outside = std::move(*read);
        return outside.view();
    }
    if (before_entry) {
        vorn_report_error(Level::warning, "process tag(x%04X=%s): Illegal pointer offset(x%04X < x%04llX)",
                          unsigned{tag}, name().c_str(), offset,
                          static_cast<unsigned long long>(entry_position));
    } else {
        vorn_report_error(
            Level::warning,
            "process tag(x%04X=%s): Illegal pointer offset(x%04X + x%04llX = x%04llX > x%04llX)",
            unsigned{tag}, name().c_str(), offset, static_cast<unsigned long long>(byte_count),
            static_cast<unsigned long long>(value_end),
            static_cast<unsigned long long>(block.end - block.base));
    }
    return std::nullopt;
}

// What a tag sets in the record. A user comment edits the value that its entry then shows, so the value may
// come to view `edited`.
void ExifReader::apply_tag(const ExifBlock& block, ExifSection section, std::uint16_t tag,
                           std::uint16_t format, TagBytes& value, String& edited, bool follow_pointers) {
    // Converts only when called, so tags that need no number never have their value read as one.
    const auto number = [&] { return kiv_exif_convert_any(value, format, info_.order); };
    // Returning from this branch keeps a thumbnail directory from overwriting the main image's
    // fields, and its pointer tags are not followed.
    if (section == ExifSection::thumbnail) {
        if (tag == tags::jpeg_interchange_format || tag == tags::strip_offsets) {
            info_.thumbnail_offset = double_to_long(number());
        } else if (tag == tags::jpeg_interchange_format_length) {
            info_.thumbnail_size = double_to_long(number());
            // Copies with the offset known so far. TIFF directories list their entries in
            // ascending tag order, which puts the offset's tag, 0x0201, before this one, 0x0202.
            if (info_.file_type == ExifImageInfo::jpeg) copy_jpeg_thumbnail(block);
        }
        return;
    }
    switch (tag) {
        case tags::copyright: split_copyright(value.bytes); break;
        // Any value but 0 keeps the shutter speed below from being used to compute a time.
        case tags::exposure_time: info_.exposure_time = -1; break;
        case tags::shutter_speed_value:
            // The tag holds a base-2 logarithm: 5 gives 1 / 2^5, or 1/32 of a second.
            if (info_.exposure_time == 0)
                info_.exposure_time = static_cast<float>(1 / std::exp(number() * std::numbers::ln2));
            break;
        case tags::aperture_value:
        case tags::max_aperture_value:
            // The f-number is 2 to the power of half the value: 6 gives 2^3, so f/8. A value of 0
            // gives 1, not 0, so the first of the two tags to arrive settles the field.
            if (info_.aperture_f_number == 0)
                info_.aperture_f_number = static_cast<float>(std::exp(number() * std::numbers::ln2 * 0.5));
            break;
        case tags::subject_distance: info_.distance = static_cast<float>(number()); break;
        case tags::focal_length: info_.focal_length = static_cast<float>(number()); break;
        case tags::user_comment:
            // The edit works on a copy that process_tag owns. Afterwards both views in `value`
            // must show the edited text: the leading bytes held in `first` are overwritten, and
            // `bytes` is pointed at the copy. Changing `edited` after that could leave `bytes`
            // dangling.
            edited = String(value.bytes);
            read_user_comment(edited);
            std::ranges::copy(edited.view().substr(0, value.first.size()), value.first.begin());
            value.bytes = edited.view();
            break;
        case tags::exif_image_width: info_.exif_image_width = double_to_long(number()); break;
        case tags::focal_plane_x_resolution: info_.focal_plane_x_res = number(); break;
        case tags::focal_plane_resolution_unit:
            if (const std::optional<double> units = millimetres_per_unit(double_to_long(number())))
                info_.focal_plane_units = *units;
            break;
        case tags::exif_pointer:
        case tags::gps_pointer:
        case tags::interoperability_pointer:
            if (follow_pointers) follow_pointer(block, tag, value);
            break;
        default: break;
    }
}

// The offset counts from the start of the block's bytes and is read as 32 bits whatever format the
// entry declares. The section is marked even if the pointer then proves bad.
void ExifReader::follow_pointer(const ExifBlock& block, std::uint16_t tag, const TagBytes& value) {
    const ExifSection section = section_of_pointer(tag);
    info_.mark(section);
    const std::uint32_t offset = info_.order.u32(value.first_view());
    if (offset > block.bytes.size()) {
        vorn_report_error(Level::warning, "Illegal IFD Pointer");
        return;
    }
    process_block_directory(block, offset, section);
}

// A JPEG's thumbnail lies in its APP1 block. A failed copy leaves an earlier one in place.
void ExifReader::copy_jpeg_thumbnail(const ExifBlock& block) {
    // The offset and size have been recorded by now, so they are known even when the image itself
    // is not wanted.
    if (!info_.read_thumbnail) return;
    const Long size = info_.thumbnail_size;
    const Long offset = info_.thumbnail_offset;
    if (size < 1 || static_cast<std::uint64_t>(size) > longest_jpeg_thumbnail || offset <= 0) {
        vorn_report_error(Level::warning, "Illegal thumbnail size/offset");
        return;
    }
    // With offset 500, size 6000 and a block that ends at 6400, the sum of 6500 is refused. The
    // offset is widened before the addition.
    if (std::int64_t{offset} + size > block.end) {
        vorn_report_error(Level::warning, "Thumbnail goes beyond exif header boundary");
        return;
    }
    info_.thumbnail = String(block.bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size)));
}

// "Photographer\0Editor": both parts are computed entries, but only when each holds something.
void ExifReader::split_copyright(std::string_view value) {
    const size_t photographer = text_before_nul(value).size();
    // "Ann\0Bob" has 7 bytes and its first part 3, so it splits into "Ann" and "Bob". "Ann" and
    // "Ann\0" have nothing after a NUL and "\0Bob" has nothing before it, so none of them adds a
    // computed entry. The whole value is still recorded by process_tag.
    if (value.size() <= 1 || photographer == 0 || photographer >= value.size() - 1) return;
    kiv_exif_add_tag(info_, ExifSection::computed, "Copyright.Photographer", tags::copyright, format_ascii,
                     TagBytes::of(value.substr(0, photographer)));
    kiv_exif_add_tag(info_, ExifSection::computed, "Copyright.Editor", tags::copyright, format_ascii,
                     TagBytes::of(value.substr(photographer + 1)));
}

// An 8-byte code names the encoding. A Unicode or JIS text is kept as it is; any other has its trailing
// spaces turned into NULs, in the value itself, and is kept up to its first NUL.
void ExifReader::read_user_comment(String& value) {
    constexpr size_t code_size = 8;
    // The explicit length is needed: from the literal alone the view would stop at the first NUL,
    // and a 3-byte "JIS" would never equal an 8-byte code.
    constexpr std::string_view unicode{"UNICODE\0", code_size};
    constexpr std::string_view jis{"JIS\0\0\0\0\0", code_size};
    constexpr std::string_view ascii{"ASCII\0\0\0", code_size};
    constexpr std::string_view undefined{"\0\0\0\0\0\0\0\0", code_size};

    // Cleared so that an earlier comment's encoding does not stay with this one. The text is not
    // cleared: an empty comment leaves the earlier text.
    info_.user_comment_encoding = String();
    std::string_view rest = value.view();
    const std::string_view code = rest.substr(0, code_size);
    if (rest.size() >= code_size && (code == unicode || code == jis)) {
        info_.user_comment_encoding = text_before_nul(code);
        if (rest.size() > code_size) info_.user_comment = String(rest.substr(code_size));
        return;
    }
    size_t start = 0;
    if (rest.size() >= code_size && code == ascii) {
        info_.user_comment_encoding = "ASCII";
        start = code_size;
    }
    // Also tested right after an ASCII code, in which case the text starts at byte 16. The
    // subtraction cannot wrap, as start is 8 only when at least 8 bytes exist.
    if (rest.size() - start >= code_size && rest.substr(start, code_size) == undefined) {
        info_.user_comment_encoding = "UNDEFINED";
        start += code_size;
    }
    // Besides a value with nothing after its code, this stops an empty one, for which bytes.size()
    // - 1 below would wrap.
    if (start == rest.size()) return;
    const std::span<char> bytes = value.writable();
    // After the ASCII code, "Hi" and two spaces fill bytes 8 to 11. Bytes 11 and 10 become NUL,
    // the loop stops at the "i", and the comment is "Hi". The byte at start is never changed, so a
    // text of spaces alone keeps one.
    for (size_t last = bytes.size() - 1; last > start && bytes[last] == ' '; --last) bytes[last] = '\0';
    // Taken from `value` again, because `rest` was made before the edit.
    const std::string_view comment = text_before_nul(value.view().substr(start));
    if (!comment.empty()) info_.user_comment = String(comment);
}

}  // namespace kiv
