#include "main/info_tables.h"

#include <algorithm>
#include <vector>

#include "engine/module/directives.h"
#include "engine/value/string.h"
#include "main/output/output.h"

namespace kiv {
namespace {

constexpr std::string_view heading_row = R"(<tr valign="middle" bgcolor="#9999cc">)";
constexpr std::string_view plain_row = R"(<tr valign="baseline" bgcolor="#cccccc">)";
constexpr std::string_view empty_cell = "&nbsp;";

// The caller's texts are often the values of directives, which an output handler can change.
std::vector<String> copies_of(InfoRow cells) {
    return {cells.begin(), cells.end()};
}

// A copy, since the write may run an output handler that changes the directive.
void kiv_ini_display_value(
    const IniEntry& entry,
    const std::optional<std::string> value) {  // NOLINT(performance-unnecessary-value-param)
    if (entry.displayer != nullptr) return entry.displayer(value);
    if (!value || value->empty()) return kiv_output_write("<i>no value</i>");
    kiv_output_write_html(*value);
}

void kiv_info_directive_row(const IniEntry& entry) {
    kiv_output_write(String::concat(
        {plain_row, R"(<td bgcolor="#ccccff"><b>)", entry.name, R"(</b><br /></td><td align="center">)"}));
    kiv_ini_display_value(entry, entry.value);
    kiv_output_write(R"(</td><td align="center">)");
    kiv_ini_display_value(entry, entry.master_value());
    kiv_output_write("</td></tr>\n");
}

void write_row(const std::vector<String>& texts) {
    kiv_output_write(plain_row);
    for (const String& text : texts) {
        const bool is_label = &text == &texts.front();
        kiv_output_write(is_label ? R"(<td bgcolor="#ccccff" ><b>)" : R"(<td align="left">)");
        if (text.empty()) kiv_output_write(empty_cell);
        kiv_output_write_html(text);
        kiv_output_write(is_label ? "</b></td>" : "</td>");
    }
    kiv_output_write("</tr>\n");
}

bool has_directives(const ModuleEntry& module) {
    return std::ranges::any_of(vorn_ini_entries(),
                               [&](const auto& named) { return named.value.module == &module; });
}

}  // namespace

void kiv_info_table_open() {
    kiv_output_write(
        "<table border=\"0\" cellpadding=\"3\" cellspacing=\"1\" width=\"600\" bgcolor=\"#000000\" "
        "align=\"center\">\n");
}

void kiv_info_table_close() {
    kiv_output_write("</table><br />\n");
}

void kiv_info_row(InfoRow cells) {
    write_row(copies_of(cells));
}

void kiv_info_header_row(std::initializer_list<std::string_view> cells) {
    String row = heading_row;
    for (const std::string_view text : cells)
        row += String::concat({"<th>", text.empty() ? empty_cell : text, "</th>"});
    kiv_output_write(row += "</tr>\n");
}

void kiv_info_colspan_header(int columns, std::string_view text) {
    kiv_output_printf("<tr bgcolor=\"#9999cc\"><th colspan=\"%d\">%s</th></tr>\n", columns,
                      String(text).c_str());
}

void kiv_info_box_open(InfoBox kind) {
    kiv_info_table_open();
    kiv_output_write(kind == InfoBox::heading ? heading_row : R"(<tr valign="top" bgcolor="#cccccc">)");
    kiv_output_write("<td align=\"left\">\n");
}

void kiv_info_box_close() {
    kiv_output_write("</td></tr>\n");
    kiv_info_table_close();
}

void kiv_info_hr() {
    kiv_output_write("<hr noshade size=\"1\" width=\"600\">\n");
}

void kiv_info_module_directives(const ModuleEntry* module) {
    kiv_info_table_open();
    kiv_info_header_row({"Directive", "Local Value", "Master Value"});
    for (const auto& [name, entry] : vorn_ini_entries()) {
        if (entry.module == module) kiv_info_directive_row(entry);
    }
    kiv_info_table_close();
}

void kiv_info_module_section(const ModuleEntry& module, std::initializer_list<InfoRow> rows) {
    std::vector<std::vector<String>> texts;
    for (const InfoRow cells : rows) texts.push_back(copies_of(cells));
    kiv_info_table_open();
    for (const std::vector<String>& cells : texts) write_row(cells);
    kiv_info_table_close();
    if (has_directives(module)) kiv_info_module_directives(&module);
}

}  // namespace kiv
