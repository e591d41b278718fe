// Opening the file and telling JPEG from TIFF.
#include "ext/exif/reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

#include "engine/core/errors.h"
#include "ext/exif/exif_reader.h"
#include "main/files/access.h"
#include "main/files/open.h"

namespace kiv {
namespace {

constexpr std::string_view jpeg_start = "\xFF\xD8";
// The explicit length keeps the NUL in the view. Built from the bare literal, this one would stop
// after three characters and the next after two.
constexpr std::string_view tiff_intel_start{"II*\0", 4};
constexpr std::string_view tiff_motorola_start{"MM\0*", 4};
// Four signature bytes and the 4-byte offset of the first directory.
constexpr std::int64_t smallest_tiff = 8;

// '/' alone separates the components.
std::string_view last_component(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Tells the type from the leading bytes, then hands over to the JPEG or TIFF walk. The stream must
// stand at the file's start, because the head is read in sequence.
bool ExifReader::read() {
    std::array<char, smallest_tiff> head{};
    const auto too_small = [&] {
        vorn_report_error(Level::warning, "File(%s) to small or filetype not supported",
                          info_.file_name.c_str());
        return false;
    };
    if (info_.file_size < 2) return too_small();
    // Two bytes settle JPEG, and reading no more leaves the stream right after FF D8, where
    // scan_jpeg expects the first marker.
    file_.read(std::span(head).first(2));
    if (std::string_view(head.data(), 2) == jpeg_start) {
        info_.file_type = ExifImageInfo::jpeg;
        return scan_jpeg();
    }
    if (info_.file_size < smallest_tiff) return too_small();
    // Bytes 2 to 7, completing the signature and bringing in the directory offset at byte 4.
    file_.read(std::span(head).subspan(2));
    const std::string_view start(head.data(), 4);
    if (start == tiff_intel_start) {
        info_.file_type = ExifImageInfo::tiff_intel;
        info_.order.big_endian = false;
    } else if (start == tiff_motorola_start) {
        info_.file_type = ExifImageInfo::tiff_motorola;
        info_.order.big_endian = true;
    } else {
        return too_small();
    }
    // Marked up front, so IFD0 counts as found whatever the directory holds. From here the result
    // is true, since read_tiff_directory reports nothing back.
    info_.mark(ExifSection::ifd0);
    read_tiff_directory(info_.order.u32({head.data(), head.size()}, 4), ExifSection::ifd0);
    return true;
}

bool kiv_exif_read_stream(ExifImageInfo& info, FileStream& file) {
    // A new reader for each call starts with no directories met and no APP1 seen.
    return ExifReader(info, file).read();
}

ExifReader::ExifReader(ExifImageInfo& info, FileStream& file)
    : info_(info), file_(file), value_budget_(info.file_size) {}

bool kiv_exif_read_file(ExifImageInfo& info, const Path& name, bool read_thumbnail) {
    // The warnings below print this masked form, so a password in a URL does not reach them.
    const String shown = kiv_url_mask_password(name.shown());
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::existing_file);
    if (!admitted) return false;
    Descriptor descriptor = kiv_open_admitted(*admitted, O_RDONLY);
    if (!descriptor) {
        vorn_report_error(Level::warning, "Unable to open '%s'", shown.c_str());
        return false;
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so size and time belong to the very file that is
    // read, even if the name is replaced meanwhile.
    if (fstat(descriptor.get(), &status) != 0) {
        vorn_report_error(Level::warning, "Can't get file statitics");
        return false;
    }
    info.file_name = last_component(name.shown());
    info.read_thumbnail = read_thumbnail;
    info.file_date_time = clamp_to_long(status.st_mtime);
    // The unclamped size serves the bounds tests and the value budget; the clamped one below is
    // the form that fits a Long.
    info.file_size = status.st_size;
    info.shown_file_size = clamp_to_long(status.st_size);

    // Ownership of the descriptor passes to the stream, so it must not be used after this.
    FileStream file(std::move(descriptor), O_RDONLY, static_cast<size_t>(status.st_size));
    if (kiv_exif_read_stream(info, file)) return true;
    vorn_report_error(Level::warning, "Invalid JPEG/TIFF file: '%s'", shown.c_str());
    return false;
}

}  // namespace kiv
