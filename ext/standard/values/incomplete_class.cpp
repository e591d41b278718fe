#include "ext/standard/values/incomplete_class.h"

#include "engine/core/errors.h"

namespace kiv {
namespace {

constexpr const char* class_name = "__KIV_Incomplete_Class";

[[noreturn]] void refuse_use(const Value& object) {
    constexpr size_t longest_message = 1023;
    String message = String::format(
        "The script tried to execute a method or access a property of an incomplete object. Please ensure "
        "that the class definition <b>%s</b> of the object you are trying to operate on was loaded _before_ "
        "the session was started",
        kiv_incomplete_class_name(object).value_or("unknown").c_str());
    message.truncate(longest_message);
    vorn_fatal_error("%s", message.c_str());
}

}  // namespace

void kiv_incomplete_class_register() {
    const OverloadHandlers handlers{
        .property_get = [](const Value& object) -> Value { refuse_use(object); },
        .property_set = [](const Value& object, const Value&) { refuse_use(object); },
        .function_call = [](const Value& object, Call&) { refuse_use(object); },
    };
    vorn_register_internal_class({.name = class_name, .handlers = handlers});
}

ClassEntry& kiv_incomplete_class() {
    return *vorn_find_class(class_name);
}

// A script's classes have their names in lower case, so none can pass for this one.
bool kiv_is_incomplete_object(const Value& object) {
    return object.is_object() && object.object_class().name == class_name;
}

std::optional<String> kiv_incomplete_class_name(const Value& object) {
    const ValueRef* name =
        kiv_is_incomplete_object(object) ? object.table().find(incomplete_name_property) : nullptr;
    if (name == nullptr || !(*name)->is_string()) return std::nullopt;
    return (*name)->as_string();
}

}  // namespace kiv
