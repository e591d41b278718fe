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

// Only kiv_info_row escapes its texts. An empty cell shows a non-breaking space.
void kiv_info_row(std::initializer_list<std::string_view> cells);
void kiv_info_header_row(std::initializer_list<std::string_view> cells);
void kiv_info_colspan_header(int columns, std::string_view text);

enum class InfoBox { heading, plain };

// A table of one cell, for the caller to fill.
void kiv_info_box_open(InfoBox kind);
void kiv_info_box_close();

void kiv_info_hr();

// The table of a module's directives, or with null of the runtime's own.
void kiv_info_module_directives(const ModuleEntry* module);

}  // namespace kiv
