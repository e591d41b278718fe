// What a script can ask about the program that runs it.
#include "engine/module/constants.h"
#include "engine/module/modules.h"
#include "engine/module/parse_args.h"
#include "ext/standard/info/functions.h"
#include "ext/standard/info/pages.h"
#include "main/request/special_queries.h"
#include "main/runtime.h"
#include "main/version.h"
#include "platform/system_identity.h"

namespace kiv {
namespace {

// Script functions that print the two pages or return a fact about the running program, and the
// startup step that registers their constants. Both page functions go through print_page: it
// begins with all_sections, so a call without an argument selects everything, prints nothing when
// the argument does not parse, and returns true once the page is written. The other functions hand
// back text, or false where text_or_false is given a null pointer.
void print_page(Call& call, void (*print)(Long sections)) {
    Long sections = all_sections;
    if (vorn_parse_args(call, "|l", sections) != Status::ok) return;
    print(sections);
    call.returns(true);
}

Value text_or_false(const char* text) {
    return text != nullptr ? Value(text) : Value(false);
}

}  // namespace

void kiv_info_startup() {
    vorn_register_long_constants({
        {"INFO_GENERAL", info_general},
        {"INFO_CREDITS", info_credits},
        {"INFO_CONFIGURATION", info_configuration},
        {"INFO_MODULES", info_modules},
        {"INFO_ENVIRONMENT", info_environment},
        {"INFO_VARIABLES", info_variables},
        {"INFO_LICENSE", info_license},
        {"INFO_ALL", all_sections},
        {"CREDITS_GROUP", credits_group},
        {"CREDITS_GENERAL", credits_general},
        {"CREDITS_SAPI", credits_sapi},
        {"CREDITS_MODULES", credits_modules},
        {"CREDITS_DOCS", credits_docs},
        {"CREDITS_FULLPAGE", credits_full_page},
        {"CREDITS_QA", credits_qa},
        {"CREDITS_ALL", all_sections},
    });
    // The hook takes no argument, so the lambda supplies the full set of sections.
    runtime_hooks->print_credits_page = [] { kiv_print_credits(all_sections); };
}

void fn_kivinfo(Call& call) {
    print_page(call, kiv_print_info);
}

void fn_kivcredits(Call& call) {
    print_page(call, kiv_print_credits);
}

void fn_kivversion(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (!call.has(0)) return call.returns(kiv_version);
    const ModuleEntry* module = vorn_find_module(call.string(0));
    // False has two causes here: no module of that name was found, or the module was found but
    // states no version.
    call.returns(text_or_false(module != nullptr ? module->version : nullptr));
}

void fn_kiv_logo_guid(Call& call) {
    if (call.expect_args(0)) call.returns(kiv_logo_key);
}

void fn_vorn_logo_guid(Call& call) {
    if (call.expect_args(0)) call.returns(vorn_logo_key);
}

void fn_kiv_sapi_name(Call& call) {
    // A server module whose name is null shows up in the script as false.
    if (call.expect_args(0)) call.returns(text_or_false(server_module->name()));
}

void fn_kiv_uname(Call& call) {
    if (call.expect_args(0)) call.returns(system_identity());
}

}  // namespace kiv
