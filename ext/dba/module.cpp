// The dba module: its functions and its information section. Its persistent databases are in the engine's
// pool, which closes them when the process ends.
#include "ext/dba/module.h"

#include <string>

#include "ext/dba/functions.h"
#include "ext/dba/handlers.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

constexpr FunctionEntry functions[] = {
    {"dba_open", fn_dba_open},       {"dba_popen", fn_dba_popen},       {"dba_close", fn_dba_close},
    {"dba_exists", fn_dba_exists},   {"dba_fetch", fn_dba_fetch},       {"dba_insert", fn_dba_insert},
    {"dba_replace", fn_dba_replace}, {"dba_delete", fn_dba_delete},     {"dba_firstkey", fn_dba_firstkey},
    {"dba_nextkey", fn_dba_nextkey}, {"dba_optimize", fn_dba_optimize}, {"dba_sync", fn_dba_sync},
};

// Each name is followed by a blank.
void info(const ModuleEntry& module) {
    std::string names;
    for (const DbaHandler& handler : dba_handlers()) names.append(handler.name).append(" ");
    kiv_info_module_section(
        module, {{"DBA support", "enabled"}, {"Supported handlers", names.empty() ? "none" : names}});
}

}  // namespace

const ModuleEntry dba_module{.name = "dba", .functions = functions, .info = info};

}  // namespace kiv
