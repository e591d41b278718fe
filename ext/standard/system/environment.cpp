#include "ext/standard/system/environment.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

#include "engine/module/directives.h"
#include "engine/module/parse_args.h"
#include "ext/standard/system/functions.h"
#include "main/core_settings.h"
#include "main/request/request_arrays.h"
#include "main/server_api/request_state.h"

namespace kiv {
namespace {

// Both are lists, separated by commas and blanks.
struct SafeModeLists {
    std::string protected_names;
    std::string allowed_prefixes;
};

// `entry` is "name=value", and becomes part of the environment. Null unsets the variable.
bool install_entry(const std::string& name, char* entry) {
    const bool is_set = (entry != nullptr ? putenv(entry) : unsetenv(name.c_str())) == 0;
    if (name == "TZ") tzset();
    return is_set;
}

// Owns the entries that a script has made, because setenv would keep its copy of each until the process ends.
class ChangedVariables {
public:
    ~ChangedVariables() {
        for (const auto& [name, change] : changes_) install_entry(name, change.original);
    }

    // A null value unsets the variable.
    bool change(const std::string& name, const char* value) {
        if (name.empty()) return false;
        char* current = std::getenv(name.c_str());
        const auto [place, is_first] = changes_.try_emplace(name);
        Change& change = place->second;
        if (is_first && current != nullptr) change.original = current - name.size() - 1;

        auto entry = value != nullptr ? std::make_unique<std::string>(name + '=' + value) : nullptr;
        kiv_environment_will_change();
        if (!install_entry(name, entry ? entry->data() : nullptr)) return false;
        change.entry = std::move(entry);
        return true;
    }

private:
    struct Change {
        char* original = nullptr;
        std::unique_ptr<std::string> entry;
    };

    std::map<std::string, Change> changes_;
};

ProcessLocal<SafeModeLists> safe_mode_lists;
RequestLocal<ChangedVariables> changed_variables;

template <class Test>
bool any_item(std::string_view list, Test test) {
    while (!list.empty()) {
        const std::string_view item = list.substr(0, list.find_first_of(", "));
        if (!item.empty() && test(item)) return true;
        list.remove_prefix(std::min(item.size() + 1, list.size()));
    }
    return false;
}

bool safe_mode_allows(Call& call, const std::string& name) {
    const auto& [protected_names, allowed_prefixes] = *safe_mode_lists;
    if (any_item(protected_names, [&](std::string_view item) { return name == item; })) {
        call.fail("Safe Mode:  Cannot override protected environment variable '%s'", name.c_str());
        return false;
    }
    if (allowed_prefixes.empty()) return true;
    if (any_item(allowed_prefixes, [&](std::string_view item) { return name.starts_with(item); }))
        return true;
    call.fail("Safe Mode:  Cannot set environment variable '%s' - it's not in the allowed list",
              name.c_str());
    return false;
}

}  // namespace

void kiv_environment_startup(const ModuleEntry& module) {
    auto& [protected_names, allowed_prefixes] = *safe_mode_lists;
    vorn_register_ini_entries(&module, {
                                           {"safe_mode_protected_env_vars", "LD_LIBRARY_PATH",
                                            IniAccess::system, vorn_ini_store_string(protected_names)},
                                           {"safe_mode_allowed_env_vars", "KIV_", IniAccess::system,
                                            vorn_ini_store_string(allowed_prefixes)},
                                       });
}

// The request's own variables come first, and so can hide a putenv.
void fn_getenv(Call& call) {
    String name;
    if (vorn_parse_args(call, "s", name) != Status::ok) return call.returns(false);
    if (const auto value = kiv_server_getenv(name.up_to_nul())) return call.returns(*value);
    const char* value = std::getenv(name.c_str());
    call.returns(value != nullptr ? Value(value) : Value(false));
}

void fn_putenv(Call& call) {
    if (!call.expect_args(1)) return;
    const String setting = call.string(0);
    if (setting.empty()) return;
    const size_t equals = setting.up_to_nul().find('=');
    const std::string name(setting.up_to_nul().substr(0, equals));
    if (core_settings->safe_mode && !safe_mode_allows(call, name)) return;
    call.returns(changed_variables->change(
        name, equals != std::string_view::npos ? setting.c_str() + equals + 1 : nullptr));
}

}  // namespace kiv
