#include "main/config/config_mistakes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/ascii.h"
#include "engine/core/unit_state.h"
#include "engine/module/directives.h"
#include "main/server_api/server_module.h"

namespace kiv {
namespace {

// Entries that a module reads from the table by name, without a directive of its own.
constexpr std::array<std::string_view, 1> read_by_name = {"from"};

// Refused at the end of start-up, with a message of their own.
constexpr std::array<std::string_view, 2> loader_lines = {"extension", "vorn_extension"};

struct Slip {
    Long line;  // 0 for what concerns no line
    const char* level;
    std::string text;
};

struct NamedEntry {
    std::string key;
    Long line;
};

struct Mistakes {
    std::string path;
    std::vector<Slip> slips;
    std::vector<NamedEntry> named;
};

ProcessLocal<Mistakes> mistakes;

std::string place(Long line) {
    return " in " + mistakes->path + " line " + std::to_string(line);
}

void add_slip(Long line, std::string text) {
    mistakes->slips.push_back({line, "Warning", std::move(text)});
}

// A quoted string ends on its own line, and a ';' outside one starts a comment. A section's name may hold
// any byte, so its lines are left alone.
bool leaves_a_quote_open(std::string_view line) {
    if (line.substr(std::min(line.find_first_not_of(" \t"), line.size())).starts_with('[')) return false;
    bool quoted = false;
    for (const char byte : line) {
        if (byte == '"') quoted = !quoted;
        if (byte == ';' && !quoted) break;
    }
    return quoted;
}

bool is_known(std::string_view key) {
    const auto names_it = [&](std::string_view name) { return ascii::equal_nocase(key, name); };
    return vorn_ini_find(key) != nullptr || std::ranges::find(read_by_name, key) != read_by_name.end() ||
           std::ranges::any_of(loader_lines, names_it);
}

}  // namespace

void kiv_config_check_search_folder(std::string_view folder) {
    if (folder.empty()) return;
    const std::string name(folder);
    struct stat status {};
    if (stat(name.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        add_slip(0, "KIVRC names " + name + ", which is no folder: it names the folder that holds kiv.ini");
    } else if (stat((name + "/kiv.ini").c_str(), &status) != 0) {
        add_slip(0, "KIVRC names " + name + ", which holds no kiv.ini");
    }
}

// Lines end as the scanner ends them: at "\r\n", "\r" or "\n".
void kiv_config_note_file(std::string_view path, std::string_view source) {
    mistakes->path = path;
    for (Long line = 1; !source.empty(); ++line) {
        const size_t end = std::min(source.find_first_of("\r\n"), source.size());
        if (leaves_a_quote_open(source.substr(0, end))) add_slip(line, "unclosed quote" + place(line));
        const size_t break_length = source.substr(end).starts_with("\r\n") ? 2 : end < source.size() ? 1 : 0;
        source.remove_prefix(end + break_length);
    }
}

void kiv_config_note_entry(std::string_view key, bool has_value, Long line) {
    if (has_value) return mistakes->named.push_back({std::string(key), line});
    const std::string shown(key);
    if (key.starts_with('[') && key.find(']') == std::string_view::npos) {
        add_slip(line, "unclosed section `" + shown + "`" + place(line) + "; the line is ignored");
    } else {
        add_slip(line, "no \"=\" after `" + shown + "`" + place(line) + "; the line is ignored");
    }
}

void kiv_config_tell_mistakes() {
    std::vector<Slip> told = std::exchange(mistakes->slips, {});
    for (const NamedEntry& entry : std::exchange(mistakes->named, {})) {
        if (is_known(entry.key)) continue;
        told.push_back({entry.line, "Notice", "unknown directive `" + entry.key + "`" + place(entry.line)});
    }
    // By line, and in the order found within a line. (A stable sort would do, but the standard library's
    // own stable sort does not compile warning-free under every compiler that builds this.)
    std::vector<size_t> order(told.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::ranges::sort(order, {}, [&](size_t n) { return std::pair(told[n].line, n); });
    for (const size_t n : order)
        server_module->log(std::string("Kiv ") + told[n].level + ":  " + told[n].text);
}

}  // namespace kiv
