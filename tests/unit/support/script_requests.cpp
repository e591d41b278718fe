// The runtime started in a scratch folder, and scripts served through it one request at a time.
#include "tests/unit/support/script_requests.h"

#include <cstdlib>
#include <fstream>

#include "ext/builtin_modules.h"
#include "main/request/request_cycle.h"
#include "main/runtime.h"

namespace kiv {

// Runs script snippets through the real request cycle from a temporary folder, collecting their
// output in the shared server.body. Call start before serve, which can then be repeated; TearDown
// ends the runtime before deleting its folder.
void ScriptRequests::start(std::string_view settings, const ModuleEntry* own_module) {
    std::string pattern = std::filesystem::temp_directory_path() / "kiv-requests-XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so the next line reads the real folder name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = std::filesystem::canonical(pattern);
    // The temporary stream closes with this statement, so the settings are on disk before startup.
    std::ofstream(folder / "kiv.ini") << settings << '\n';
    setenv("KIVRC", folder.c_str(), 1);
    ASSERT_EQ(kiv_runtime_startup(server, kiv_builtin_modules(), own_module), Status::ok);
}

void ScriptRequests::TearDown() {
    kiv_runtime_shutdown();
    unsetenv("KIVRC");
    std::filesystem::remove_all(folder);
}

std::string ScriptRequests::serve(std::string_view code) {
    const std::string script = folder / "script.kiv";
    // Opening truncates the file, so nothing of an earlier, longer script remains.
    std::ofstream(script) << "<?kiv " << code;
    if (kiv_request_begin({.method = "GET", .translated_path = script}) == Status::ok)
        kiv_run_primary_script();
    // Runs even when the request failed to begin.
    kiv_request_end();
    // Empties body for the next call: serving scripts that print "a" then "b" gives "a" then "b",
    // not "ab".
    return std::exchange(server.body, "");
}

}  // namespace kiv
