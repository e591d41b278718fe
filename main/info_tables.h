// The tables of the information page, which every module's information hook writes.
#pragma once

#include <initializer_list>
#include <string_view>

namespace kiv {

struct ModuleEntry;

// Stands in the place of a password.
inline constexpr std::string_view masked_password = "******";

void kiv_info_table_open();
void kiv_info_table_close();

using InfoRow = std::initializer_list<std::string_view>;

// Only the plain rows have their texts escaped. An empty cell shows a non-breaking space.
void kiv_info_row(InfoRow cells);
void kiv_info_header_row(std::initializer_list<std::string_view> cells);
void kiv_info_colspan_header(int columns, std::string_view text);

enum class InfoBox { heading, plain };

// A table of one cell, for the caller to fill.
void kiv_info_box_open(InfoBox kind);
void kiv_info_box_close();

void kiv_info_hr();

// The table of a module's directives, or with null of the runtime's own.
void kiv_info_module_directives(const ModuleEntry* module);

// A module's section of the information page: a table of its rows, then the table of its directives if it has
// any. The texts are copied first, as writing can run an output handler that changes a directive.
void kiv_info_module_section(const ModuleEntry& module, std::initializer_list<InfoRow> rows);

}  // namespace kiv
