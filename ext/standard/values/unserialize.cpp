// Reading values from text, which may come from a stranger.
//
// No stated length or count is believed before its bytes have been seen. The reader accepts more than the
// writer produces, and stored data relies on that: signs, numbers that wrap, separators it does not examine.
#include <algorithm>
#include <cmath>

#include "engine/core/stack_guard.h"
#include "engine/module/call.h"
#include "engine/module/callback.h"
#include "engine/value/number_text.h"
#include "ext/standard/values/functions.h"
#include "ext/standard/values/incomplete_class.h"
#include "ext/standard/values/serialization.h"
#include "main/core_settings.h"

namespace kiv {
namespace {

// The bytes that close a text, and those that open a list of properties, may be any two.
constexpr size_t separator_length = 2;

// What is left of the data. A form is matched on a copy, so that one that does not match uses nothing up.
struct Input {
    std::string_view rest;

    bool take(std::string_view expected) { return rest.starts_with(expected) && skip(expected.size()); }

    bool skip(size_t count) {
        if (count > rest.size()) return false;
        rest.remove_prefix(count);
        return true;
    }

    std::optional<std::string_view> take_bytes(Long count) {
        const std::string_view before = rest;
        if (count < 0 || !skip(count)) return std::nullopt;
        return before.substr(0, count);
    }

    bool at_digit() const { return !rest.empty() && ascii::is_digit(rest.front()); }

    // True for a minus.
    bool take_sign() { return !take("+") && take("-"); }

    // Wraps at 32 bits, and is 0 without digits.
    Long take_digits(bool negative = false) {
        std::uint32_t number = 0;
        for (; at_digit(); rest.remove_prefix(1)) number = number * 10 + (rest.front() - '0');
        return static_cast<Long>(negative ? -number : number);
    }

    std::optional<Long> take_integer(std::string_view terminator) {
        const bool negative = take_sign();
        if (!at_digit()) return std::nullopt;
        const Long number = take_digits(negative);
        return take(terminator) ? std::optional(number) : std::nullopt;
    }

    bool skip_some_digits() {
        const bool any = at_digit();
        take_digits();
        return any;
    }

    std::optional<double> take_double() {
        if (take("INF;")) return HUGE_VAL;
        if (take("-INF;")) return -HUGE_VAL;
        if (take("NAN;") || take("-NAN;")) return NAN;

        const std::string_view number = rest;
        take_sign();
        const bool has_whole_part = skip_some_digits();
        if (take(".") ? !skip_some_digits() : !has_whole_part) return std::nullopt;
        if (take("e") || take("E")) {
            // A second sign is allowed, but then the exponent does not count.
            take_sign();
            take_sign();
            if (!skip_some_digits()) return std::nullopt;
        }
        return take(";") ? std::optional(read_double(number).value) : std::nullopt;
    }
};

ClassEntry& class_to_restore(const String& name) {
    if (ClassEntry* defined = vorn_find_class(name)) return *defined;
    const String loader = core_settings->unserialize_callback_func;
    if (loader.empty()) return kiv_incomplete_class();

    ValueRef arguments[] = {name.up_to_nul()};
    if (!vorn_call_function(loader, arguments)) {
        vorn_report_error(Level::warning, "'unserialize_callback_func' defined (%s) but not found",
                          loader.c_str());
    } else if (ClassEntry* loaded = vorn_find_class(name)) {
        return *loaded;
    } else {
        vorn_report_error(Level::warning,
                          "'unserialize_callback_func' (%s) hasn't defined the class it was called for",
                          loader.c_str());
    }
    return kiv_incomplete_class();
}

// The script code that has run since the object was made may have reached it through a back-reference.
void wake_up(ValueRef& slot) {
    if (!slot->is_object() || !slot->object_class().function_table.contains("__wakeup")) return;
    slot->set_is_ref(true);  // else the method would get a copy, since the BackrefTable is a holder too
    vorn_call_function("__wakeup", {}, &slot);
}

// In every member a null `backrefs` means that the value is a key or lies within one, and gets no number.
class Reader {
public:
    explicit Reader(std::string_view data) : input_{data} {}

    size_t unread() const { return input_.rest.size(); }

    ValueRef read_value(BackrefTable* backrefs) {
        if (input_.rest.starts_with('R')) return read_back_reference(backrefs);
        ValueRef value = ValueRef::null();
        if (backrefs != nullptr) backrefs->add(value);
        return read_form(value, backrefs) ? std::move(value) : ValueRef();
    }

private:
    ValueRef read_back_reference(const BackrefTable* backrefs) {
        Input form = input_;
        const std::optional<Long> number = form.take("R:") ? form.take_integer(";") : std::nullopt;
        if (!number) return {};
        input_ = form;
        ValueRef value = backrefs != nullptr ? backrefs->access(*number) : ValueRef();
        if (value) value->set_is_ref(true);
        return value;
    }

    bool read_form(ValueRef& slot, BackrefTable* backrefs) {
        Input form = input_;
        if (std::optional<Value> scalar = take_scalar(form)) {
            *slot = std::move(*scalar);
            input_ = form;
            return true;
        }
        form = input_;
        if (form.take("a:")) return read_array(form, slot, backrefs);
        if (form.take("O:")) return read_object(form, slot, backrefs);
        if (form.take("o:")) return read_classless_object(form, slot, backrefs);
        if (form.take("}")) vorn_report_error(Level::notice, "Unexpected end of serialized data");
        return false;
    }

    static std::optional<Value> take_scalar(Input& form) {
        if (form.take("i:")) return form.take_integer(";");
        if (form.take("s:")) {
            const std::optional<Long> length = form.take_integer(":\"");
            const std::optional<std::string_view> text = length ? form.take_bytes(*length) : std::nullopt;
            return form.skip(separator_length) ? text : std::nullopt;
        }
        if (form.take("d:")) return form.take_double();
        if (form.take("N;")) return Value();
        const std::optional<Long> truth = form.take("b:") ? form.take_integer(";") : std::nullopt;
        return truth ? std::optional(Value::boolean_of_number(*truth)) : std::nullopt;
    }

    bool read_array(Input form, ValueRef& slot, BackrefTable* backrefs) {
        const std::optional<Long> count = form.take_integer(":{");
        if (!count) return false;
        input_ = form;
        *slot = Array();
        return read_pairs(slot->hold_table(), *count, backrefs) && read_closing_brace();
    }

    bool read_object(Input form, ValueRef& slot, BackrefTable* backrefs) {
        const std::optional<Long> length = form.take_integer(":\"");
        const std::optional<std::string_view> written_name = length ? form.take_bytes(*length) : std::nullopt;
        if (!written_name || written_name->empty() || !form.skip(separator_length)) return false;
        const Long count = form.take_digits(form.take_sign());
        if (!form.skip(separator_length)) return false;
        input_ = form;

        const String name = vorn_lowercase_bytes(*written_name);
        *slot = vorn_init_object_of_class(class_to_restore(name));
        if (kiv_is_incomplete_object(*slot)) slot->table().set(incomplete_name_property, name);
        return read_properties(slot, count, backrefs);
    }

    bool read_classless_object(Input form, ValueRef& slot, BackrefTable* backrefs) {
        const std::optional<Long> count = form.take_integer(":\"");
        if (!count) return false;
        input_ = form;
        *slot = vorn_init_object();
        return read_properties(slot, *count, backrefs);
    }

    bool read_properties(ValueRef& slot, Long count, BackrefTable* backrefs) {
        if (!read_pairs(slot->hold_table(), count, backrefs)) return false;
        wake_up(slot);
        return read_closing_brace();
    }

    // A value whose key is neither an integer nor a string is dropped, but keeps its number.
    bool read_pairs(const ArrayRef& table, Long count, BackrefTable* backrefs) {
        vorn_check_stack();
        for (; count > 0; --count) {
            const ValueRef key = read_value(nullptr);
            ValueRef value = key ? read_value(backrefs) : ValueRef();
            if (!value) return false;
            if (key->is_long()) {
                table->set(key->as_long(), std::move(value));
            } else if (key->is_string()) {
                table->set(key->as_string(), std::move(value));
            }
        }
        return true;
    }

    // Uses up the byte even if it is another.
    bool read_closing_brace() { return input_.take_bytes(1) == "}"; }

    Input input_;
};

}  // namespace

void BackrefTable::replace(const ValueRef& old_value, ValueRef new_value) {
    // Callers replace what they have just read, so a search from the end is short.
    const auto found = std::ranges::find(values_.rbegin(), values_.rend(), old_value.get(), &ValueRef::get);
    if (found != values_.rend()) *found = std::move(new_value);
}

ValueRef kiv_var_unserialize(const String& data, size_t& position, BackrefTable& backrefs) {
    Reader reader(data.view().substr(position));
    ValueRef value = reader.read_value(&backrefs);
    position = data.size() - reader.unread();
    return value;
}

void fn_unserialize(Call& call) {
    if (!call.expect_args(1)) return;
    call.returns(false);
    if (!call[0].is_string()) {
        return vorn_report_error(Level::notice, "argument passed to unserialize() is not an string");
    }
    const String data = call[0].as_string();
    if (data.empty()) return;

    size_t position = 0;
    ValueRef value;
    {
        BackrefTable backrefs;
        value = kiv_var_unserialize(data, position, backrefs);
    }
    if (value) return call.returns(std::move(value).into_contents());
    vorn_report_error(Level::notice, "unserialize() failed at offset %zu of %zu bytes", position,
                      data.size());
}

}  // namespace kiv
