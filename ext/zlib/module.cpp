/*
 * Describes the zlib extension to the engine: its script functions, constants, one ini setting and
 * startup hooks. Module startup registers the setting, whose change callback checks each new value
 * and stores it in process-wide state. Request startup then reads that state and, unless it is
 * zero, starts compressing the output.
 */
#include "ext/zlib/module.h"

#include "engine/core/errors.h"
#include "engine/module/constants.h"
#include "engine/module/directives.h"
#include "engine/value/number_text.h"
#include "ext/zlib/codec.h"
#include "ext/zlib/functions.h"
#include "ext/zlib/output_compression.h"
#include "main/core_settings.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// Used when the setting merely says "on" and gives no size.
constexpr Long default_chunk_size = 4096;

struct ZlibSettings {
    Long output_compression = 0;  // off, on, or on with this chunk size
};

ProcessLocal<ZlibSettings> settings;

// When a request's changes are undone, `output_handler` may still be waiting for its turn.
Status kiv_zlib_output_compression_on_change(IniValue value, IniStage stage) {
    const Long compression = vorn_parse_size(value.value_or(""));
    // Turning compression off is always accepted, as zero conflicts with nothing.
    if (compression != 0 && !core_settings->output_handler.empty() && stage != IniStage::deactivate) {
        vorn_report_error(Level::core_error,
                          "Cannot use both zlib.output_compression and output_handler together!!");
        return Status::failed;
    }
    // Reached only by accepted values, so a refused one leaves the previous setting in force.
    settings->output_compression = compression;
    return Status::ok;
}

Status kiv_zlib_module_startup(const ModuleEntry& module) {
    vorn_register_long_constants({{"FORCE_GZIP", coding_gzip}, {"FORCE_DEFLATE", coding_deflate}});
    // The result of registering the setting decides whether the module starts.
    return vorn_register_ini_entries(
        &module, {{"zlib.output_compression", "0", IniAccess::all, kiv_zlib_output_compression_on_change,
                   vorn_ini_show_on_off}});
}

Status kiv_zlib_request_startup() {
    // The setting is read once per request, here, so a change that a script makes later does not
    // start compression through this hook.
    const Long size = settings->output_compression;
    // A setting of 1 gives chunks of 4096, while 8192 is taken as the size itself.
    if (size != 0) kiv_zlib_output_compression_start(size > 1 ? size : default_chunk_size);
    return Status::ok;
}

// The linked version is asked of the library at run time.
void kiv_zlib_info(const ModuleEntry& module) {
    kiv_info_module_section(
        module,
        {{"ZLib Support", "enabled"}, {"Compiled Version", "1.1.4"}, {"Linked Version", zlibVersion()}});
}

// gzputs and gzwrite share one function, so a change to fn_gzwrite affects both names.
constexpr FunctionEntry functions[] = {
    {"gzopen", fn_gzopen},
    {"gzclose", fn_gzclose},
    {"gzeof", fn_gzeof},
    {"gzgetc", fn_gzgetc},
    {"gzgets", fn_gzgets},
    {"gzgetss", fn_gzgetss},
    {"gzread", fn_gzread},
    {"gzpassthru", fn_gzpassthru},
    {"gzseek", fn_gzseek},
    {"gztell", fn_gztell},
    {"gzrewind", fn_gzrewind},
    {"gzwrite", fn_gzwrite},
    {"gzputs", fn_gzwrite},
    {"gzfile", fn_gzfile},
    {"readgzfile", fn_readgzfile},
    {"gzcompress", fn_gzcompress},
    {"gzuncompress", fn_gzuncompress},
    {"gzdeflate", fn_gzdeflate},
    {"gzinflate", fn_gzinflate},
    {"gzencode", fn_gzencode},
    {"ob_gzhandler", fn_ob_gzhandler},
};

}  // namespace

const ModuleEntry zlib_module{
    .name = "zlib",
    .functions = functions,
    .module_startup = kiv_zlib_module_startup,
    .request_startup = kiv_zlib_request_startup,
    .info = kiv_zlib_info,
};

}  // namespace kiv
