#include "engine/executor/operands.h"

#include "engine/core/errors.h"

namespace kiv {
namespace {

Value read_overloaded_property(const Value& object) {
    const auto get = object.is_object() ? object.object_class().handlers.property_get : nullptr;
    return get != nullptr ? get(object) : Value();
}

}  // namespace

void discard(Frame& frame, Operand operand) {
    if (operand.kind == OPERAND_TEMPORARY) std::destroy_at(&frame.slot(operand).temporary);
    if (operand.kind == OPERAND_VARIABLE) std::destroy_at(&frame.slot(operand).variable);
}

Input::Input(Frame& frame, Operand operand) {
    switch (operand.kind) {
        case OPERAND_UNUSED: break;
        case OPERAND_CONSTANT: value_ = &frame.code().literal(operand); break;
        case OPERAND_VARIABLE: read(take_variable(frame, operand)); break;
        case OPERAND_TEMPORARY:
            if (operand.is_kept) {
                value_ = &frame.slot(operand).temporary;
            } else {
                temporary_ = frame.slot(operand).take_temporary();
            }
    }
}

void Input::read(Variable variable) {
    switch (variable.kind()) {
        case Variable::Kind::nowhere: break;
        case Variable::Kind::string_offset:
            temporary_ = read_string_offset(variable).value_or(String());
            break;
        case Variable::Kind::overloaded: temporary_ = read_overloaded_property(*variable.locked()); break;
        default:
            Value& boxed = *variable_.emplace(std::move(variable)).locked();
            // With the lock as its last holder it is no reference any more, which lets `$a = new C` share.
            if (boxed.refcount() == 1) boxed.set_is_ref(false);
            value_ = &boxed;
    }
}

std::optional<String> read_string_offset(const Variable& offset) {
    const Value& string = *offset.locked();
    const auto position = static_cast<std::uint32_t>(offset.offset());
    if (string.is_string() && position < string.as_view().size())
        return String::of_byte(string.as_view()[position]);
    vorn_report_error(Level::notice, "Uninitialized string offset:  %d", offset.offset());
    return std::nullopt;
}

ValueRef Place::take_reference() {
    if (is_special()) report_unreferenceable();
    if (variable_.is_place()) return vorn_make_reference(location());

    // A result with a single other holder becomes a reference to that holder's variable. The lock stays, so
    // that its release takes the flag off again where the new holder is the only one.
    constexpr std::uint32_t lock_and_one_holder = 2;
    ValueRef& value = variable_.locked();
    if (is_nowhere()) value = ValueRef::null();
    if (!value->is_ref() && value->refcount() > lock_and_one_holder) value = value->copy();
    value->set_is_ref(true);
    return value;
}

void report_unreferenceable() {
    vorn_fatal_error("Cannot create references to/from string offsets nor overloaded objects");
}

}  // namespace kiv
