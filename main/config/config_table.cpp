/*
 * Finds kiv.ini, reads it into a table that the whole process shares, and answers lookups from
 * that table. The parser hands its items to take_item, which notes each entry for the later report
 * on mistakes and then either sets it apart as an extension line or stores it under its name.
 * Loading has to come first, since the lookup and the refusal of extensions see only what it
 * stored.
 */
#include "main/config/config_table.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "engine/config/config_parser.h"
#include "engine/core/ascii.h"
#include "engine/core/registry.h"
#include "engine/core/unit_state.h"
#include "main/config/config_mistakes.h"
#include "main/files/open.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

constexpr const char* file_name = "kiv.ini";

struct Configuration {
    Registry<std::string> entries;
    std::vector<std::string> extensions;
    // A count is enough, since the message for these lines names no extension.
    size_t engine_extension_count = 0;
};

ProcessLocal<Configuration> configuration;

// With KIVRC=/a and ETC=/b this gives ".;/a;/b", so the current folder is searched first; a
// variable that is not set adds nothing.
std::string search_path() {
    std::string path = ".";
    for (const char* variable : {"KIVRC", "ETC"}) {
        if (const char* directory = std::getenv(variable)) path.append(";").append(directory);
    }
    return path;
}

void take_item(ConfigItem kind, const String& key, const std::optional<String>& value, Long line) {
    if (kind != ConfigItem::entry) return;
    kiv_config_note_entry(key, value.has_value(), line);
    // Noted above but not stored: a key without "=" is reported as a mistake, and a lookup does
    // not find it.
    if (!value) return;
    if (ascii::equal_nocase(key, "extension")) {
        configuration->extensions.emplace_back(value->view());
    } else if (ascii::equal_nocase(key, "vorn_extension")) {
        ++configuration->engine_extension_count;
    } else {
        configuration->entries.set(key, std::string(value->view()));
    }
}

}  // namespace

// No directive is registered yet, so neither safe mode nor `open_basedir` restricts the search.
void kiv_config_file_load() {
    if (const char* folder = std::getenv("KIVRC")) kiv_config_check_search_folder(folder);
    const OpenedStream file = kiv_open_on_include_path(Path(file_name), "r", search_path());
    if (!file) return;
    const String source = file->read_rest();
    // This must precede the parse, because take_item notes entries whose messages already quote
    // the path set here.
    kiv_config_note_file(file.opened_path.view(), source.view());
    vorn_config_parse_file(file.opened_path, source, ConfigErrors::to_standard_error, take_item);
    configuration->entries.set("cfg_file_path", std::string(file.opened_path.view()));
}

// An entry with an empty text is still found; only a name that is not in the table gives nullopt.
std::optional<std::string_view> kiv_config_lookup_string(std::string_view name) {
    const std::string* value = configuration->entries.find(name);
    return value != nullptr ? std::optional<std::string_view>(*value) : std::nullopt;
}

void kiv_load_configured_extensions() {
    for (size_t i = 0; i < configuration->engine_extension_count; ++i) {
        write_all(STDERR_FILENO, "Extensions are not supported on this platform.\n");
    }
    for (const std::string& name : configuration->extensions) kiv_dl_unsupported(name.c_str());
}

void kiv_dl_unsupported(const char* name) {
    vorn_report_error(Level::warning, "Cannot dynamically load %s - dynamic modules are not supported", name);
}

}  // namespace kiv
