// Opening images: the kit's names for their kinds and sources, the readers, and the warning when one refuses.
#include <algorithm>
#include <climits>
#include <span>

#include "ext/pdf/kit/document.h"
#include "ext/pdf/kit/image_readers.h"
#include "ext/pdf/kit/syntax.h"

namespace kiv {
namespace {

// Checks what a script asks for, runs the reader that suits the data and passes the image it gives
// to add_image, whose handle goes back to the caller. Bytes of files arrive already loaded, or
// absent together with a reason, so nothing here touches the disk. An unknown name or a bad mask
// handle goes to pdf_fatal and a wrong scope to wrong_scope, whereas absent bytes, unsupported
// parameters or a reader's refusal go to image_failed and give -1. Scope and names are tested
// before a reader sees the data.
struct ImageKind {
    std::string_view type;
    std::string_view shown;
    PdfImageRead (*read)(std::string_view data);
};

// Matching is exact and case-sensitive, so "PNG" finds nothing. Raw and CCITT data have no row
// because their readers also need a layout.
constexpr ImageKind file_kinds[] = {
    {"gif", "GIF", pdf_read_gif},
    {"jpeg", "JPEG", pdf_read_jpeg},
    {"png", "PNG", pdf_read_png},
    {"tiff", "TIFF", pdf_read_tiff},
};

// How the image of a file relates to others: plain, a 1-bit mask for later images, or masked by one.
constexpr std::string_view file_parameters[] = {"", "mask", "masked"};

// Data that lives elsewhere would be an external stream, which readers do not fetch.
constexpr std::string_view external_sources[] = {"fileref", "url"};

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// The reference points into the constant table, so it stays valid. Nothing is returned after
// pdf_fatal, so this relies on that call not coming back.
const ImageKind& file_kind(std::string_view type) {
    for (const ImageKind& kind : file_kinds) {
        if (kind.type == type) return kind;
    }
    pdf_fatal("Unknown image type '" + std::string(type) + "'");
}

// For example: Cannot open PNG file 'a.png': not a PNG file.
std::string cannot_open(std::string_view shown, std::string_view name, std::string_view reason) {
    std::string message = "Cannot open ";
    message.append(shown).append(" file '").append(name).append("': ").append(reason);
    return message;
}

bool only_blanks(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// add_image repeats this test, but only once a reader has done its work; here it comes first.
// content_ may be null, so it is tested before in_path is read.
void PdfDocument::require_image_scope(std::string_view operation) const {
    if (scope_ == Scope::object || scope_ == Scope::closed || (content_ && content_->in_path))
        wrong_scope(operation);
}

int PdfDocument::open_image_file(std::string_view type, std::string_view name,
                                 const std::optional<std::string>& bytes, std::string_view failure,
                                 std::string_view parameter, std::int64_t mask) {
    return guarded(
        [&] {
            require_image_scope("open_image_file");
            const ImageKind& kind = file_kind(type);
            if (!listed(file_parameters, parameter))
                pdf_fatal("Unknown image parameter '" + std::string(parameter) + "'");
            // The range is tested in 64 bits, before the cast to int below: 4294967296 would
            // otherwise become handle 0, and -1 would mean no mask at all. Whether the handle
            // names a live mask is left to add_image.
            if (parameter == "masked" && (mask < 0 || mask > INT_MAX))
                pdf_fatal("Illegal image handle " + std::to_string(mask));
            if (!bytes) {
                image_failed(cannot_open(kind.shown, name, failure));
                return -1;
            }
            PdfImageRead read = kind.read(*bytes);
            if (!read.ok()) {
                image_failed(cannot_open(kind.shown, name, read.reason()));
                return -1;
            }
            PdfImage& image = read.image();
            image.is_mask = parameter == "mask";
            if (parameter == "masked") image.mask = static_cast<int>(mask);
            return add_image(std::move(image));
        },
        -1);
}

int PdfDocument::open_ccitt(std::string_view name, const std::optional<std::string>& bytes,
                            std::string_view failure, const PdfCcittLayout& layout) {
    return guarded(
        [&] {
            require_image_scope("open_CCITT");
            // Absent bytes are turned into a refusal, so both failures share the one path below.
            PdfImageRead read =
                bytes ? pdf_read_ccitt(*bytes, layout) : PdfImageRead::refused(std::string(failure));
            if (!read.ok()) {
                image_failed(cannot_open("CCITT", name, read.reason()));
                return -1;
            }
            return add_image(std::move(read.image()));
        },
        -1);
}

int PdfDocument::open_image(std::string_view type, std::string_view source, std::string_view data,
                            const PdfRawLayout& layout, std::string_view parameters) {
    return guarded(
        [&] {
            require_image_scope("open_image");
            if (type != "raw" && type != "jpeg" && type != "ccitt")
                pdf_fatal("Unknown image type '" + std::string(type) + "'");
            // An external source is a known name, so it earns a warning and -1 further down, while
            // an unknown one is fatal.
            const bool external = listed(external_sources, source);
            if (!external && source != "memory")
                pdf_fatal("Unknown image source '" + std::string(source) + "'");
            const auto refused = [&](std::string_view reason) {
                image_failed("Cannot open " + std::string(type) + " image data: " + std::string(reason));
                return -1;
            };
            if (external) return refused("only data in memory is supported");
            // Only the size comes from the raw layout; its components and bits play no part for
            // CCITT. The other values are defaults that the parameters may replace.
            PdfCcittLayout ccitt{.width = layout.width,
                                 .height = layout.height,
                                 .bit_reverse = false,
                                 .k = 0,
                                 .black_is_1 = false};
            // Parsing fills in ccitt, so it has to happen before the reader runs. The other types
            // take no parameters, and anything but blanks is refused.
            if (type == "ccitt" ? !pdf_parse_ccitt_parameters(parameters, ccitt) : !only_blanks(parameters))
                return refused("unsupported parameters");
            PdfImageRead read = type == "raw"    ? pdf_read_raw(data, layout)
                                : type == "jpeg" ? pdf_read_jpeg(data)
                                                 : pdf_read_ccitt(data, ccitt);
            if (!read.ok()) return refused(read.reason());
            return add_image(std::move(read.image()));
        },
        -1);
}

}  // namespace kiv
