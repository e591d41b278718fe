/*
 * Describes the module to the engine through one entry, which ties the script names to their
 * handlers, registers the flag constants at startup, and reports the version that PCRE2 itself
 * gives on the information page. Startup also installs the realm-tagging hook.
 */
#include "ext/pcre/module.h"

#include "engine/module/constants.h"
#include "ext/pcre/functions.h"
#include "ext/pcre/realm.h"
#include "ext/pcre/replace.h"
#include "main/info_tables.h"
#include "main/runtime.h"

namespace kiv {
namespace {

// The by_reference marks count arguments from 1 while Call counts from 0, so the marked third
// argument is the slot 2 that kiv_pcre_match writes the matches into.
constexpr FunctionEntry functions[] = {
    {"preg_match", fn_preg_match, by_reference<3>},
    {"preg_match_all", fn_preg_match_all, by_reference<3>},
    {"preg_replace", fn_preg_replace},
    {"preg_replace_callback", fn_preg_replace_callback},
    {"preg_split", fn_preg_split},
    {"preg_quote", fn_preg_quote},
    {"preg_grep", fn_preg_grep},
};

Status startup(const ModuleEntry& /*module*/) {
    vorn_register_long_constants({
        {"PREG_PATTERN_ORDER", preg_pattern_order},
        {"PREG_SET_ORDER", preg_set_order},
        {"PREG_SPLIT_NO_EMPTY", preg_split_no_empty},
        {"PREG_SPLIT_DELIM_CAPTURE", preg_split_delim_capture},
        {"PREG_GREP_INVERT", preg_grep_invert},
    });
    runtime_hooks->tag_realms = kiv_pcre_tag_realms;
    return Status::ok;
}

void info(const ModuleEntry& module) {
    kiv_info_module_section(module, {{"PCRE (Perl Compatible Regular Expressions) Support", "enabled"},
                                     {"PCRE Library Version", pcre_version_text()}});
}

}  // namespace

const ModuleEntry pcre_module{
    .name = "pcre", .functions = functions, .module_startup = startup, .info = info};

}  // namespace kiv
