// Configuration directives: their defaults, the configuration file's values, and the changes of one request.
//
//     ProcessLocal<MailSettings> settings;
//     vorn_register_ini_entries(&module, {
//         {"sendmail_from", std::nullopt, IniAccess::all, vorn_ini_store_string(settings->from)},
//     });
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/types.h"

namespace kiv {

struct ModuleEntry;

// Who may change a directive. Scripts see these bits.
enum class IniAccess : Long { script = 1, per_directory = 2, system = 4, not_script = 6, all = 7 };

enum class IniStage { startup, activate, deactivate, runtime };

// A directive can be without a value, which is not the same as the empty text.
using IniValue = std::optional<std::string_view>;

// Checks a new value and copies it to where its module reads it. The text is only borrowed.
using IniHandler = std::function<Status(IniValue value, IniStage stage)>;

// Writes a value for the information page.
using IniDisplayer = void (*)(IniValue value);

struct IniDefinition {
    const char* name;
    IniValue default_value;
    IniAccess modifiable;
    IniHandler on_change = nullptr;
    IniDisplayer displayer = nullptr;
};

struct IniEntry : IniDefinition {
    const ModuleEntry* module = nullptr;  // null for the runtime's own
    std::optional<std::string> value;
    std::optional<std::string> saved_value;  // while `modified`, the value before this request
    bool modified = false;
    IniAccess modified_by = IniAccess::system;  // while `modified`

    const std::optional<std::string>& master_value() const { return modified ? saved_value : value; }
    bool allows(IniAccess access) const {
        return (static_cast<Long>(modifiable) & static_cast<Long>(access)) != 0;
    }

    // Set by the server's administrator for this request. Scripts can neither change it nor restore it.
    bool locked() const { return modified && modified_by == IniAccess::system; }
};

// Each handler runs with the file's value, or with the default if there is none or it refuses that. A name
// that is taken removes all of the module's directives.
Status vorn_register_ini_entries(const ModuleEntry* module, std::initializer_list<IniDefinition> definitions);
void vorn_ini_unregister_module(const ModuleEntry* module);

const IniEntry* vorn_ini_find(std::string_view name);
const Registry<IniEntry>& vorn_ini_entries();

// Orders vorn_ini_entries by name, ignoring case, for the rest of the process.
void vorn_ini_sort_entries();

// Changes a directive until the end of the request. The value ends at its first NUL. A script cannot change
// a locked one.
Status vorn_ini_alter(std::string_view name, std::string_view value, IniAccess access, IniStage stage);

// At run time a directive that scripts may not change, or that is locked, is left as it is.
Status vorn_ini_restore(std::string_view name, IniStage stage);

// Restores every changed directive.
void vorn_ini_deactivate();

// Reads octal and hexadecimal too. 0 for an unknown directive.
Long vorn_ini_get_long(std::string_view name);

// The empty text for an unknown directive. Valid until the directive changes.
IniValue vorn_ini_get_string(std::string_view name);

// Handlers that store into a field, which must live as long as the process state. Only a number is true for a
// flag: the configuration file turns "On" into "1", but a script's "On" is off.
IniHandler vorn_ini_store_bool(bool& field);
IniHandler vorn_ini_store_int(Long& field);
IniHandler vorn_ini_store_string(std::optional<std::string>& field);
IniHandler vorn_ini_store_nonempty_string(std::optional<std::string>& field);

// For a field to which no value and the empty text are the same.
IniHandler vorn_ini_store_string(std::string& field);
IniHandler vorn_ini_store_nonempty_string(std::string& field);

void vorn_ini_show_on_off(IniValue value);
void vorn_ini_show_color(IniValue value);
void vorn_ini_show_limit(IniValue value);

}  // namespace kiv
