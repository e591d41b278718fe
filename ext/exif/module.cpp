// Nothing is kept between calls: each one reads the file afresh into a record of its own.
#include "ext/exif/module.h"

#include "engine/core/errors.h"
#include "engine/module/call.h"
#include "ext/exif/reader.h"
#include "ext/exif/results.h"
#include "ext/exif/tag_names.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// Also read_exif_data, which names itself in its warnings.
void fn_exif_read_data(Call& call) {
    if (!call.expect_args(1, 4)) return;
    const Path name = call.path(0);
    const String sections = call.string_or(1, "");
    const bool nested = call.integer_or(2, 0) != 0;
    const bool with_thumbnail = call.integer_or(3, 0) != 0;
    // The requested names become a mask with the same bit layout as sections_found, so the two can
    // be tested against each other below.
    const std::uint32_t asked = exif_sections_asked(sections.view());

    ExifImageInfo info;
    if (!kiv_exif_read_file(info, name, with_thumbnail)) return call.returns(false);
    // The list is built before COMPUTED is marked, so that mark does not add the name to it.
    // Marking it before the test below lets a request for COMPUTED succeed on any file that was
    // read.
    const String sections_found = kiv_exif_section_list(info.sections_found);
    info.mark(ExifSection::computed);
    // Any text asks for something, even one that names no section.
    if (!sections.empty() && (asked & info.sections_found) == 0) return call.returns(false);
    call.returns(exif_result(info, sections_found, nested, with_thumbnail));
}

void fn_exif_thumbnail(Call& call) {
    if (!call.expect_args(1)) return;
    const Path name = call.path(0);
    ExifImageInfo info;
    // Passing true sets read_thumbnail in the record. A file that reads well but yields no
    // thumbnail gets the notice below, while a failed read returns false without it.
    if (!kiv_exif_read_file(info, name, true)) return call.returns(false);
    if (!info.thumbnail) {
        vorn_report_error(Level::notice, "No thumbnail data found");
        return call.returns(false);
    }
    // The record is local and not used again, so the bytes can be moved out rather than copied.
    call.returns(std::move(*info.thumbnail));
}

void fn_exif_tagname(Call& call) {
    if (!call.expect_args(1)) return;
    const Long index = call.integer(0);
    const std::string_view name =
        index < 0 ? std::string_view() : kiv_exif_tag_name(static_cast<std::uint32_t>(index));
    if (name.empty()) return call.returns(false);
    call.returns(String(name));
}

constexpr FunctionEntry functions[] = {
    {"exif_read_data", fn_exif_read_data},
    {"read_exif_data", fn_exif_read_data},
    {"exif_tagname", fn_exif_tagname},
    {"exif_thumbnail", fn_exif_thumbnail},
};

void info(const ModuleEntry& /*module*/) {
    kiv_info_table_open();
    kiv_info_row({"EXIF Support", "enabled"});
    kiv_info_row({"EXIF Version", "1.2"});
    kiv_info_row({"Supported EXIF Version", "0210"});
    kiv_info_row({"Supported filetypes", "JPEG,TIFF"});
    kiv_info_table_close();
}

}  // namespace

// The extern declaration in module.h gives this constant external linkage; a namespace-scope const
// would otherwise be visible in this source file alone.
const ModuleEntry exif_module{.name = "exif", .functions = functions, .info = info, .version = "1.2"};

}  // namespace kiv
