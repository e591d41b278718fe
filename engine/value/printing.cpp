#include "engine/value/printing.h"

#include "engine/core/host.h"
#include "engine/module/classes.h"
#include "engine/value/conversions.h"
#include "engine/value/table_visit.h"

namespace kiv {
namespace {

constexpr size_t indent_step = 4;

void write_indented(size_t indent, std::initializer_list<std::string_view> pieces) {
    if (indent != 0) host.write(String().append(indent, ' '));
    for (const std::string_view piece : pieces) host.write(piece);
}

void vorn_print_table_tree(const Array& table, size_t indent) {
    write_indented(indent, {"(\n"});
    for (const Array::Entry& entry : table) {
        const ValueRef element = entry.value;
        write_indented(indent + indent_step, {"[", entry.key().to_string().up_to_nul(), "] => "});
        vorn_print_value_tree(*element, indent + 2 * indent_step);
        host.write("\n");
    }
    write_indented(indent, {")\n"});
}

}  // namespace

void vorn_print_value(const Value& value) {
    const String text = vorn_make_printable_value(value);
    if (!text.empty()) host.write(text);
}

void vorn_print_value_tree(const Value& value, size_t indent) {
    if (!value.has_table()) return vorn_print_value(value);
    const TableVisit visit(value, TableVisit::OnCycle::report);
    if (value.is_array()) {
        host.write("Array\n");
    } else if (!visit.is_repeated()) {
        host.write(String::concat({value.object_class().name, " Object\n"}));
    }
    if (visit.is_repeated()) return host.write(" *RECURSION*");
    vorn_print_table_tree(visit.table(), indent);
}

}  // namespace kiv
