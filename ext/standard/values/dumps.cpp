// Showing a value: var_dump, debug_zval_dump, var_export and print_r.
//
// Every write can run an output handler, so all that is needed of a Value is taken from it before the first
// one. The Value itself is not held, because debug_zval_dump shows the number of its holders.
#include "engine/module/classes.h"
#include "engine/module/parse_args.h"
#include "engine/value/number_text.h"
#include "engine/value/printing.h"
#include "engine/value/table_visit.h"
#include "ext/standard/values/functions.h"
#include "main/output/buffering.h"
#include "main/output/output.h"

namespace kiv {
namespace {

constexpr size_t indent_step = 2;

enum class Dump { plain, with_holders };

void write_indented(size_t indent, std::initializer_list<std::string_view> pieces) {
    String line;
    line.append(indent, ' ');
    for (const std::string_view piece : pieces) line += piece;
    kiv_output_write(line);
}

// The type, and the contents or the size.
String summary(const Value& value, Dump style) {
    const bool plain = style == Dump::plain;
    switch (value.type()) {
        case Type::null: return "NULL";
        case Type::boolean: return value.as_bool() ? "bool(true)" : "bool(false)";
        case Type::integer: return String::format("%s(%d)", plain ? "int" : "long", value.as_long());
        case Type::real:
            return String::concat({plain ? "float(" : "double(", double_to_text(value.as_double()), ")"});
        case Type::string:
            return String::concat(
                {String::format("string(%zu) \"", value.as_view().size()), value.as_view(), "\""});
        case Type::array: return String::format("array(%zu)", value.table().size());
        case Type::object:
            return String::format("object(%s)(%zu)", value.object_class().name.c_str(), value.table().size());
        case Type::resource: {
            const char* type_name = vorn_resource_type_name(value.as_long());
            return String::format("resource(%d) of type (%s)", value.as_long(),
                                  type_name != nullptr ? type_name : "Unknown");
        }
        default: return "UNKNOWN:0";
    }
}

void kiv_var_dump(const Value& value, Dump style, size_t indent) {
    String heading = String::concat({value.is_ref() ? "&" : "", summary(value, style)});
    if (style == Dump::with_holders) heading += String::format(" refcount(%u)", value.refcount());
    if (!value.has_table()) return write_indented(indent, {heading, "\n"});

    const Value elements = Value::sharing(value.hold_table());
    write_indented(indent, {heading, style == Dump::plain ? " {\n" : "{\n"});
    const TableVisit visit(elements);
    for (const Array::Entry& entry : visit.table()) {
        const char* quote = entry.key().is_index() ? "" : "\"";
        write_indented(indent + indent_step,
                       {"[", quote, entry.key().to_string().up_to_nul(), quote, "]=>\n"});
        kiv_var_dump(*entry.value, style, indent + indent_step);
    }
    write_indented(indent, {"}\n"});
}

void dump_arguments(const Call& call, Dump style) {
    if (!call.expect_at_least(1)) return;
    for (const ValueRef& argument : call.arguments()) kiv_var_dump(*argument, style, 0);
}

String string_literal(std::string_view text) {
    String literal = "'";
    for (const char byte : text) {
        if (byte == '\'' || byte == '\\') literal += '\\';
        literal += byte;
    }
    literal += '\'';
    return literal;
}

String scalar_literal(const Value& value) {
    switch (value.type()) {
        case Type::boolean: return value.as_bool() ? "true" : "false";
        case Type::integer:
        case Type::real: return vorn_make_printable_value(value);
        case Type::string: return string_literal(value.as_view());
        default: return "NULL";
    }
}

// An object comes out as the array of its properties.
void kiv_var_export(const Value& value, size_t indent) {
    if (!value.has_table()) return kiv_output_write(scalar_literal(value));

    const Value elements = Value::sharing(value.hold_table());
    if (indent != 0) kiv_output_write("\n");
    write_indented(indent, {"array (\n"});
    const TableVisit visit(elements);
    for (const Array::Entry& entry : visit.table()) {
        write_indented(indent + indent_step, {scalar_literal(entry.key()), " => "});
        kiv_var_export(*entry.value, indent + indent_step);
        kiv_output_write(",\n");
    }
    write_indented(indent, {")"});
}

}  // namespace

void fn_var_dump(Call& call) {
    dump_arguments(call, Dump::plain);
}

void fn_debug_zval_dump(Call& call) {
    dump_arguments(call, Dump::with_holders);
}

void fn_var_export(Call& call) {
    ValueRef value;
    bool as_result = false;
    if (vorn_parse_args(call, "z|b", value, as_result) != Status::ok) return;
    if (!as_result) return kiv_var_export(*value, 0);
    call.returns(kiv_output_capture([&] { kiv_var_export(*value, 0); }));
}

void fn_print_r(Call& call) {
    if (!call.expect_args(1)) return;
    vorn_print_value_tree(call[0]);
    call.returns(true);
}

}  // namespace kiv
