#include "engine/module/directives.h"

#include <vector>

#include "engine/core/host.h"
#include "engine/core/unit_state.h"
#include "engine/value/comparisons.h"
#include "engine/value/number_text.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

struct Directives {
    Registry<IniEntry> entries;
    std::vector<IniEntry*> changed;
};

ProcessLocal<Directives> directives;

// On a shared server the lock is what keeps a site's scripts within the bounds that its operator set.
bool may_change(const IniEntry& entry, IniAccess access) {
    return entry.allows(access) && !(access == IniAccess::script && entry.locked());
}

bool accepts(const IniEntry& entry, IniValue value, IniStage stage) {
    return !entry.on_change || entry.on_change(value, stage) == Status::ok;
}

void restore(IniEntry& entry, IniStage stage) {
    if (!entry.modified) return;
    entry.value = std::exchange(entry.saved_value, std::nullopt);
    entry.modified = false;
    std::erase(directives->changed, &entry);
    accepts(entry, entry.value, stage);
}

IniHandler refusing_empty(IniHandler store) {
    return [store = std::move(store)](IniValue value, IniStage stage) {
        return value == "" ? Status::failed : store(value, stage);
    };
}

template <class Field, class Convert>
IniHandler storing(Field& field, Convert convert) {
    return [&field, convert](IniValue value, IniStage) {
        field = convert(value);
        return Status::ok;
    };
}

Long decimal_of(IniValue value) {
    return read_long(value.value_or("")).value;
}

}  // namespace

Status vorn_register_ini_entries(const ModuleEntry* module,
                                 std::initializer_list<IniDefinition> definitions) {
    for (const IniDefinition& definition : definitions) {
        IniEntry* entry = directives->entries.add(definition.name, {definition, module});
        if (entry == nullptr) {
            vorn_ini_unregister_module(module);
            return Status::failed;
        }
        const IniValue configured = host.config_value(definition.name);
        if (configured && accepts(*entry, configured, IniStage::startup)) {
            entry->value = configured;
        } else {
            entry->value = definition.default_value;
            accepts(*entry, definition.default_value, IniStage::startup);
        }
    }
    return Status::ok;
}

void vorn_ini_unregister_module(const ModuleEntry* module) {
    std::erase_if(directives->changed, [&](const IniEntry* entry) { return entry->module == module; });
    directives->entries.remove_if([&](const IniEntry& entry) { return entry.module == module; });
}

const IniEntry* vorn_ini_find(std::string_view name) {
    return directives->entries.find(name);
}

const Registry<IniEntry>& vorn_ini_entries() {
    return directives->entries;
}

void vorn_ini_sort_entries() {
    directives->entries.sort(
        [](const auto& a, const auto& b) { return vorn_bytes_compare_nocase(a.name, b.name) < 0; });
}

Status vorn_ini_alter(std::string_view name, std::string_view value, IniAccess access, IniStage stage) {
    IniEntry* entry = directives->entries.find(name);
    if (entry == nullptr || !may_change(*entry, access)) return Status::failed;
    std::string text(up_to_nul(value));
    if (!accepts(*entry, text, stage)) return Status::failed;
    if (!entry->modified) {
        entry->saved_value = std::move(entry->value);
        entry->modified = true;
        directives->changed.push_back(entry);
    }
    entry->modified_by = access;
    entry->value = std::move(text);
    return Status::ok;
}

Status vorn_ini_restore(std::string_view name, IniStage stage) {
    IniEntry* entry = directives->entries.find(name);
    if (entry == nullptr) return Status::failed;
    if (stage != IniStage::runtime || may_change(*entry, IniAccess::script)) restore(*entry, stage);
    return Status::ok;
}

void vorn_ini_deactivate() {
    while (!directives->changed.empty()) restore(*directives->changed.back(), IniStage::deactivate);
}

Long vorn_ini_get_long(std::string_view name) {
    return read_long(vorn_ini_get_string(name).value_or(""), 0).value;
}

IniValue vorn_ini_get_string(std::string_view name) {
    const IniEntry* entry = vorn_ini_find(name);
    return entry != nullptr ? IniValue(entry->value) : "";
}

IniHandler vorn_ini_store_bool(bool& field) {
    // Only the low byte counts, so 256 is off.
    return storing(field, [](IniValue value) { return static_cast<std::uint8_t>(decimal_of(value)) != 0; });
}

IniHandler vorn_ini_store_int(Long& field) {
    return storing(field, [](IniValue value) { return vorn_parse_size(value.value_or("")); });
}

IniHandler vorn_ini_store_string(std::optional<std::string>& field) {
    return storing(field, [](IniValue value) { return value; });
}

IniHandler vorn_ini_store_string(std::string& field) {
    return storing(field, [](IniValue value) { return value.value_or(""); });
}

IniHandler vorn_ini_store_nonempty_string(std::optional<std::string>& field) {
    return refusing_empty(vorn_ini_store_string(field));
}

IniHandler vorn_ini_store_nonempty_string(std::string& field) {
    return refusing_empty(vorn_ini_store_string(field));
}

void vorn_ini_show_on_off(IniValue value) {
    host.write(decimal_of(value) != 0 ? "On" : "Off");
}

void vorn_ini_show_color(IniValue value) {
    if (!value) return host.write("<i>no value</i>;");
    host.write(String::concat({"<font color=\"", *value, "\">", *value, "</font>"}));
}

void vorn_ini_show_limit(IniValue value) {
    if (value) host.write(decimal_of(value) == -1 ? "Unlimited" : String(*value));
}

}  // namespace kiv
