// The hooks of the standard module call those of its units. Scripts can see the order of the constants.
#include "ext/standard/module.h"

#include "ext/standard/arrays/constants.h"
#include "ext/standard/calls/registered_calls.h"
#include "ext/standard/encodings/crypt.h"
#include "ext/standard/ereg/ereg.h"
#include "ext/standard/files/startup.h"
#include "ext/standard/function_table.h"
#include "ext/standard/info/browsers.h"
#include "ext/standard/info/pages.h"
#include "ext/standard/math/elementary.h"
#include "ext/standard/net/url_openers.h"
#include "ext/standard/programs/dynamic_loading.h"
#include "ext/standard/settings/settings.h"
#include "ext/standard/strings/html.h"
#include "ext/standard/strings/startup.h"
#include "ext/standard/system/environment.h"
#include "ext/standard/system/mail.h"
#include "ext/standard/url_rewriter/url_scanner.h"
#include "ext/standard/values/assertions.h"
#include "ext/standard/values/incomplete_class.h"
#include "main/info_tables.h"
#include "main/version.h"

namespace kiv {
namespace {

Status kiv_standard_startup(const ModuleEntry& module) {
    kiv_incomplete_class_register();

    kiv_register_settings_constants();

    kiv_register_math_constants();

    kiv_environment_startup(module);

    kiv_info_startup();

    kiv_html_startup();
    kiv_string_startup();

    kiv_file_startup();

    kiv_browscap_startup();

    kiv_crypt_startup();

    kiv_dir_startup();

    kiv_array_startup();

    kiv_assert_startup(module);

    kiv_url_rewriter_startup(module);

    if (kiv_url_openers_startup() != Status::ok) return Status::failed;

    kiv_registered_calls_startup();
    return Status::ok;
}

Status kiv_standard_request_startup() {
    kiv_settings_request_startup();
    return Status::ok;
}

void kiv_standard_info(const ModuleEntry& module) {
    kiv_info_table_open();
    kiv_ereg_info();
    kiv_dl_info();
    kiv_mail_info();
    kiv_info_table_close();
    kiv_info_module_directives(&module);
}

}  // namespace

const ModuleEntry standard_module{
    .name = "standard",
    .functions = standard_functions,
    .module_startup = kiv_standard_startup,
    .request_startup = kiv_standard_request_startup,
    .info = kiv_standard_info,
    .version = kiv_version,
    .functions_without_paths = standard_functions_without_paths,
};

}  // namespace kiv
