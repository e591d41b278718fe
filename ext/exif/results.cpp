#include "ext/exif/results.h"

#include <cmath>

#include "engine/value/number_text.h"

namespace kiv {
namespace {

// In the C conversion "%W.Df", but free of the locale; what is not finite is printed as sprintf prints it.
String fixed(double number, size_t decimals, size_t width = 0) {
    String text = std::isfinite(number) ? double_to_fixed_text(number, decimals)
                                        : String(std::isnan(number) ? "NaN" : "INF");
    if (text.size() >= width) return text;
    return String::concat({std::string(width - text.size(), ' '), text.view()});
}

String millimetres(Long number) {
    return String::concat({long_to_text(number).view(), "mm"});
}

void add_computed(ExifImageInfo& info) {
    constexpr ExifSection computed = ExifSection::computed;
    if (info.width > 0 && info.height > 0) {
        kiv_exif_add_text(info, computed, "html",
                          String::concat({"width=\"", long_to_text(info.width).view(), "\" height=\"",
                                          long_to_text(info.height).view(), "\""}));
        kiv_exif_add_int(info, computed, "Height", info.height);
        kiv_exif_add_int(info, computed, "Width", info.width);
    }
    kiv_exif_add_int(info, computed, "IsColor", info.is_color);
    // The arithmetic is that of 32-bit floats, up to the rounding half.
    if (info.focal_length != 0) {
        kiv_exif_add_text(info, computed, "FocalLength",
                          String::concat({fixed(info.focal_length, 1, 4).view(), "mm"}));
        if (info.ccd_width != 0) {
            const float equivalent = info.focal_length / info.ccd_width * 35;
            kiv_exif_add_text(info, computed, "35mmFocalLength",
                              millimetres(double_to_long(equivalent + 0.5)));
        }
    }
    if (info.ccd_width != 0)
        kiv_exif_add_text(info, computed, "CCDWidth", millimetres(double_to_long(info.ccd_width)));
    if (info.exposure_time > 0) {
        String text = String::concat({fixed(info.exposure_time, 3).view(), " s"});
        if (info.exposure_time <= 0.5) {
            const float fraction = 1 / info.exposure_time;
            text = String::concat(
                {text.view(), " (1/", long_to_text(double_to_long(fraction + 0.5)).view(), ")"});
        }
        kiv_exif_add_text(info, computed, "ExposureTime", text);
    }
    if (info.aperture_f_number != 0)
        kiv_exif_add_text(info, computed, "ApertureFNumber",
                          String::concat({"f/", fixed(info.aperture_f_number, 1).view()}));
    if (info.distance != 0) {
        kiv_exif_add_text(
            info, computed, "FocusDistance",
            info.distance < 0 ? String("Infinite") : String::concat({fixed(info.distance, 2).view(), "m"}));
    }
    if (info.user_comment) {
        const String comment = *info.user_comment;
        kiv_exif_add_tag(info, computed, "UserComment", 0xFFFF, format_undefined,
                         TagBytes::of(comment.view()));
        if (!info.user_comment_encoding.empty())
            kiv_exif_add_text(info, computed, "UserCommentEncoding", info.user_comment_encoding);
    }
}

Value value_of(const ExifTag& entry) {
    if (const Fraction* fraction = std::get_if<Fraction>(&entry.value)) {
        return String::concat(
            {long_to_text(fraction->numerator).view(), "/", long_to_text(fraction->denominator).view()});
    }
    if (const Long* number = std::get_if<Long>(&entry.value)) return *number;
    if (const double* real = std::get_if<double>(&entry.value)) return *real;
    return std::get<String>(entry.value);
}

// A later entry of the same name replaces the value but keeps the first one's place.
void add_section(Array& result, bool nested, ExifImageInfo& info, ExifSection section) {
    const std::vector<ExifTag>& entries = info.list(section);
    if (entries.empty()) return;
    Array sub_array;
    Array& target = nested ? sub_array : result;
    Long comment_key = 0;
    for (const ExifTag& entry : entries) {
        if (section == ExifSection::comment && entry.format == format_ascii) {
            target.set(comment_key++, value_of(entry));
        } else {
            target.set(entry.name, value_of(entry));
        }
    }
    if (nested) result.set(kiv_exif_section_name(static_cast<int>(section)), std::move(sub_array));
}

}  // namespace

std::uint32_t exif_sections_asked(std::string_view names) {
    String list = String::concat({",", names, ","});
    for (char& byte : list.writable()) {
        if (byte == ' ') byte = ',';
    }
    std::uint32_t asked = 0;
    for (size_t index = 0; index < exif_section_count; ++index) {
        const String name = String::concat({",", kiv_exif_section_name(static_cast<int>(index)), ","});
        if (list.view().find(name.view()) != std::string_view::npos) asked |= std::uint32_t{1} << index;
    }
    return asked;
}

Array exif_result(ExifImageInfo& info, const String& sections_found, bool nested, bool with_thumbnail) {
    constexpr ExifSection file = ExifSection::file;
    kiv_exif_add_text(info, file, "FileName", info.file_name);
    kiv_exif_add_int(info, file, "FileDateTime", info.file_date_time);
    kiv_exif_add_int(info, file, "FileSize", info.shown_file_size);
    kiv_exif_add_text(info, file, "SectionsFound", sections_found);
    add_computed(info);
    if (with_thumbnail && info.thumbnail_size != 0) {
        const String thumbnail = info.thumbnail.value_or(String());
        kiv_exif_add_tag(info, ExifSection::thumbnail, "THUMBNAIL", 0xFFFF, format_undefined,
                         TagBytes::of(thumbnail.view()));
    }

    Array result;
    add_section(result, nested, info, file);
    add_section(result, true, info, ExifSection::computed);
    add_section(result, nested, info, ExifSection::any_tag);
    add_section(result, nested, info, ExifSection::ifd0);
    add_section(result, true, info, ExifSection::thumbnail);
    for (const ExifSection section : {ExifSection::comment, ExifSection::exif, ExifSection::gps,
                                      ExifSection::interop, ExifSection::fpix, ExifSection::app12}) {
        add_section(result, nested, info, section);
    }
    return result;
}

}  // namespace kiv
