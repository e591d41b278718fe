// parse_ini_file: a script's own files in the syntax of kiv.ini.
#include "engine/config/config_parser.h"
#include "engine/module/call.h"
#include "ext/standard/settings/functions.h"
#include "main/files/access.h"
#include "main/files/open.h"

namespace kiv {
namespace {

// Entries before the first section stand beside the sections. A syntax error keeps what came before it.
Array read_entries(const String& name, const String& source, bool by_section) {
    Array entries;
    Array* current = &entries;
    const auto store = [&](ConfigItem kind, const String& key, const std::optional<String>& value,
                           Long /*line*/) {
        if (kind == ConfigItem::section && by_section) current = &entries.set(key, Array())->table();
        if (value) current->set(key, *value);
    };
    vorn_config_parse_file(name, source, ConfigErrors::as_warning, store);
    return entries;
}

}  // namespace

void fn_parse_ini_file(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const bool by_section = call.boolean_or(1, false);
    const Path name = call.path(0);
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::file_only);
    if (!admitted) return call.returns(false);
    const OpenedStream file = kiv_open_checked_path(*admitted, "r");
    if (!file) return vorn_report_error(Level::warning, "Cannot open '%s' for reading", name.shown());
    call.returns(read_entries(name.view(), file->read_rest(), by_section));
}

}  // namespace kiv
