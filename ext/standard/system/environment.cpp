#include "ext/standard/system/environment.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

#include "engine/module/directives.h"
#include "engine/module/parse_args.h"
#include "ext/standard/system/functions.h"
#include "main/core_settings.h"
#include "main/server_api/request_state.h"

namespace kiv {
namespace {

// Both are lists, separated by commas and blanks.
struct SafeModeLists {
    std::string protected_names;
    std::string allowed_prefixes;
};

bool set_variable(const std::string& name, const char* value) {
    const bool is_set = (value != nullptr ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str())) == 0;
    if (name.starts_with("TZ")) tzset();
    return is_set;
}

class ChangedVariables {
public:
    ~ChangedVariables() {
        for (const auto& [name, value] : originals_) set_variable(name, value ? value->c_str() : nullptr);
    }

    // A null value unsets the variable.
    bool change(const std::string& name, const char* value) {
        const char* original = std::getenv(name.c_str());
        originals_.try_emplace(name,
                               original != nullptr ? std::optional<std::string>(original) : std::nullopt);
        return set_variable(name, value);
    }

private:
    std::map<std::string, std::optional<std::string>> originals_;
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
