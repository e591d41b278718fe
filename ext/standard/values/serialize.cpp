// Writing values as text.
#include "engine/core/scope_guard.h"
#include "engine/core/stack_guard.h"
#include "engine/module/call.h"
#include "engine/module/callback.h"
#include "engine/value/number_text.h"
#include "engine/value/table_visit.h"
#include "ext/standard/values/functions.h"
#include "ext/standard/values/incomplete_class.h"
#include "ext/standard/values/serialization.h"

namespace kiv {
namespace {

constexpr std::string_view null_form = "N;";

// A count is written before its elements, and script code can run between them: so every table is walked by
// way of its pinned entries.
class Writer {
public:
    Writer(String& text, WrittenValues& written) : text_(text), written_(written) {}

    void write_value(ValueRef& slot) {
        if (const std::optional<Long> number = written_.number_of(*slot))
            return write_number("R:", *number, ";");
        if (slot->is_object() && slot->object_class().function_table.contains("__sleep")) {
            return write_sleeping_object(slot);
        }
        if (const std::optional<Long> number = number_of_enclosing(*slot))
            return write_number("R:", *number, ";");
        written_.add(slot);
        const Value& value = *slot;
        switch (value.type()) {
            case Type::null: text_ += null_form; break;
            case Type::boolean: write_number("b:", value.as_long(), ";"); break;
            case Type::integer: write_number("i:", value.as_long(), ";"); break;
            case Type::real: text_.append("d:").append(double_to_text(value.as_double())).append(";"); break;
            case Type::string: write_string(value.as_view()); break;
            case Type::array: write_array(slot); break;
            case Type::object: write_object(slot); break;
            default: write_number("i:", 0, ";"); break;
        }
    }

private:
    // An array or object whose elements are being written.
    struct Enclosing {
        TableVisit visit;
        Long number;
        bool is_ref;
        const Enclosing* outer;
    };

    // A reference loses its flag with its last holder but one, so a cycle need not contain any. Such a cycle
    // is closed by a back-reference all the same.
    std::optional<Long> number_of_enclosing(const Value& value) const {
        if (!value.has_table() || value.is_ref()) return std::nullopt;
        if (!TableVisit(value, TableVisit::OnCycle::report).is_repeated()) return std::nullopt;
        for (const Enclosing* open = innermost_; open != nullptr && !open->is_ref; open = open->outer) {
            if (&open->visit.table() == &value.table()) return open->number;
        }
        return std::nullopt;
    }

    void write_number(std::string_view before, std::int64_t number, std::string_view after) {
        text_ += before;
        append_decimal(text_, number);
        text_ += after;
    }

    void write_counted_text(std::string_view before, std::string_view bytes, std::string_view after) {
        write_number(before, std::ssize(bytes), ":\"");
        text_.append(bytes).append(after);
    }

    void write_string(std::string_view bytes) { write_counted_text("s:", bytes, "\";"); }

    // In place of something that cannot be written. The reader gives it a number like any other value.
    void write_filler() {
        written_.skip_number();
        text_ += null_form;
    }

    void write_array(const ValueRef& slot) {
        text_ += "a:";
        write_elements(slot->table().pinned_entries(), slot);
    }

    void write_object(const ValueRef& slot) {
        std::vector<Array::Position> properties = slot->table().pinned_entries();
        const std::optional<String> real_class = kiv_incomplete_class_name(*slot);
        if (real_class) {
            std::erase(properties, Array::Position(slot->table().find_entry(incomplete_name_property)));
        }
        write_counted_text("O:", real_class.value_or(slot->object_class().name), "\":");
        write_elements(properties, slot);
    }

    void write_elements(const std::vector<Array::Position>& elements, const ValueRef& owner) {
        const Enclosing open{TableVisit(*owner, TableVisit::OnCycle::report), written_.last_number(),
                             owner->is_ref(), innermost_};
        const ScopedChange entered(innermost_, &open);
        open_elements(elements.size());
        for (const Array::Position& element : elements) {
            if (element->key().is_index()) {
                write_number("i:", element->key().index(), ";");
            } else {
                write_string(element->key().view());
            }
            // The table of global variables holds itself in this way.
            if (&element->value == &owner) {
                write_filler();
            } else {
                write_value(element->value);
            }
        }
        text_ += '}';
    }

    void open_elements(size_t count) {
        vorn_check_stack();
        vorn_poll_interrupt();
        write_number("", static_cast<Long>(count), ":{");
    }

    void write_sleeping_object(ValueRef& slot) {
        // The call can put another Value into the slot, and that is the one to remember.
        const ValueRef names = vorn_call_function("__sleep", {}, &slot);
        written_.add(slot);
        if (!names || !names->has_table() || !slot->is_object()) {
            text_ += null_form;
            return;
        }

        // The object may be the reference that ends a cycle, so what encloses it is out of sight.
        const ScopedChange<const Enclosing*> hidden(innermost_, nullptr);
        const ArrayRef properties = slot->hold_table();
        write_counted_text("O:", slot->object_class().name, "\":");
        open_elements(names->table().size());
        for (const Array::Position& name : names->table().pinned_entries())
            write_property(*properties, *name->value);
        text_ += '}';
    }

    void write_property(const Array& properties, const Value& name) {
        if (!name.is_string()) {
            vorn_report_error(
                Level::notice,
                "__sleep should return an array only containing the names of instance-variables "
                "to serialize.");
            write_string("");
            return write_filler();
        }
        write_string(name.as_view());
        const Array::Position property(properties.find_entry(name.as_string()));
        return property ? write_value(property->value) : write_filler();
    }

    String& text_;
    WrittenValues& written_;
    const Enclosing* innermost_ = nullptr;
};

}  // namespace

void kiv_var_serialize(String& text, ValueRef& slot, WrittenValues& written) {
    Writer(text, written).write_value(slot);
}

void fn_serialize(Call& call) {
    if (!call.expect_args(1)) return;
    const bool is_object = call[0].is_object();
    String text;
    WrittenValues written;
    kiv_var_serialize(text, call.slot(0), written);

    // On its own, an object whose __sleep names no properties has no text at all.
    call.returns(is_object && text == null_form ? String() : std::move(text));
}

}  // namespace kiv
