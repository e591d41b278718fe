#include "engine/module/functions.h"

#include "engine/core/unit_state.h"
#include "engine/module/call.h"

namespace kiv {
namespace {

ProcessLocal<Registry<FunctionRecord>> internal_functions;
RequestLocal<HashTable<FunctionRecord>> user_functions;

void display_disabled_function(Call& call) {
    vorn_report_error(Level::warning, "%s() has been disabled for security reasons", call.name());
}

}  // namespace

Status vorn_register_functions(std::span<const FunctionEntry> rows) {
    std::vector<const char*> added;
    for (const FunctionEntry& row : rows) {
        if (row.handler == nullptr) {
            vorn_report_error(Level::core_warning, "Null function defined as active function");
            break;
        }
        if (internal_functions->add(row.name, FunctionRecord::internal(row)) != nullptr) {
            added.push_back(row.name);
        } else {
            vorn_report_error(Level::core_warning, "Function registration failed - duplicate name - %s",
                              row.name);
        }
    }
    if (added.size() == rows.size()) return Status::ok;
    for (const char* name : added) internal_functions->remove(name);
    return Status::failed;
}

void vorn_mark_functions_without_paths(std::span<const char* const> names) {
    for (const char* name : names) {
        if (FunctionRecord* function = internal_functions->find(name)) function->names_paths = false;
    }
}

// The stub is registered anew, so it stands last among the functions that a script can list.
Status vorn_disable_function(std::string_view name) {
    const FunctionRecord* function = internal_functions->find(vorn_lowercase_bytes(name));
    if (function == nullptr) return Status::failed;
    const FunctionEntry stub{function->name, display_disabled_function};
    internal_functions->remove(stub.name);
    return vorn_register_functions({&stub, 1});
}

bool vorn_is_disabled(const FunctionRecord& function) {
    return function.handler == display_disabled_function;
}

const Registry<FunctionRecord>& vorn_internal_functions() {
    return *internal_functions;
}

HashTable<FunctionRecord>& vorn_user_functions() {
    return *user_functions;
}

FunctionRecord* vorn_find_function(const String& name) {
    const String key = vorn_lowercase_bytes(name);
    FunctionRecord* function = user_functions->find(key);
    return function != nullptr ? function : internal_functions->find(key);
}

FunctionRecord* vorn_find_folded_function(std::string_view name) {
    FunctionRecord* function = user_functions->find(name);
    return function != nullptr ? function : internal_functions->find(name);
}

}  // namespace kiv
