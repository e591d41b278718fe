// kiv-fuzz: serves each of libFuzzer's inputs as one request to the script that KIV_FUZZ_TARGET names.
// It runs whatever it invents, so start it through tests/fuzz/run, which confines it.
#include <sys/time.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/compiler/compile.h"
#include "engine/module/call.h"
#include "engine/module/directives.h"
#include "engine/module/functions.h"
#include "ext/builtin_modules.h"
#include "main/request/request_cycle.h"
#include "main/runtime.h"
#include "platform/interrupt.h"

namespace kiv {
namespace {

// Each bit of an input's last byte turns one of these settings on.
constexpr std::pair<const char*, const char*> switches[] = {
    {"magic_quotes_gpc", "0"},
    {"magic_quotes_sybase", "1"},
    {"register_globals", "1"},
    {"always_populate_raw_post_data", "1"},
    {"asp_tags", "1"},
    {"short_open_tag", "0"},
    {"arg_separator.input", ";&"},
    {"session.serialize_handler", "kiv_binary"},
};

// The other modules act on the world outside the process.
constexpr std::string_view harmless_modules[] = {"standard", "ctype", "pcre", "session", "xml",
                                                 "zlib",     "exif",  "gd",   "pdf"};

// The starts of the names of functions that wait, run programs, reach the network or change the file system.
constexpr std::string_view dangerous_functions[] = {
    "sleep",     "usleep",     "flock",       "exec",    "system", "passthru", "shell_exec", "popen",
    "mail",      "error_log",  "syslog",      "openlog", "ftp_",   "gethost",  "getmxrr",    "checkdnsrr",
    "fsockopen", "pfsockopen", "fopenstream", "chmod",   "chown",  "chgrp",    "chroot",     "umask",
    "link",      "symlink",    "rename",      "mkdir",   "rmdir",  "tempnam",  "unlink",
};

// Of processor time, because libFuzzer keeps the real-time timer for itself.
constexpr suseconds_t microseconds_for_a_request = 40'000;

class SilentServer final : public ServerModule {
public:
    std::string_view unread_body;

    const char* name() const override { return "kiv-fuzz"; }
    const char* display_name() const override { return "Fuzzer"; }
    void log(std::string_view /*message*/) override {}
    bool write(std::string_view /*bytes*/) override { return true; }
    bool flush() override { return true; }
    Status send_headers(const ResponseHeaders& /*response*/) override { return Status::ok; }
    std::optional<std::string_view> environment_value(std::string_view /*name*/) override { return {}; }
    void fill_server_variables(Array& /*target*/) override {}

    std::optional<size_t> read_body(std::span<char> buffer) override {
        const size_t count = unread_body.copy(buffer.data(), buffer.size());
        unread_body.remove_prefix(count);
        return count;
    }
};

SilentServer server;
std::string script;
std::string_view input;

void fn_fuzz_input(Call& call) {
    call.returns(String(input));
}

// Left as it is when it already holds the input, so that code kept from the last request can serve it again.
void fn_fuzz_input_file(Call& call) {
    std::ifstream existing("input", std::ios::binary);
    const std::string held{std::istreambuf_iterator<char>(existing), std::istreambuf_iterator<char>()};
    if (!existing.is_open() || held != input)
        std::ofstream("input", std::ios::binary | std::ios::trunc) << input;
    call.returns(String("input"));
}

void fn_fuzz_compile(Call& call) {
    if (call.expect_args(1)) vorn_compile_string(call.string(0), String("input"));
}

// Ends the process, which makes a finding, unless its two strings are the same.
void fn_fuzz_expect_same(Call& call) {
    if (!call.expect_args(2) || call.string(0) == call.string(1).view()) return;
    std::fprintf(stderr, "These differ:\n%s\n%s\n", call.string(0).c_str(), call.string(1).c_str());
    std::abort();
}

constexpr FunctionEntry functions[] = {
    {"fuzz_input", fn_fuzz_input},
    {"fuzz_input_file", fn_fuzz_input_file},
    {"fuzz_compile", fn_fuzz_compile},
    {"fuzz_expect_same", fn_fuzz_expect_same},
};

const ModuleEntry fuzz_module{.name = "fuzz", .functions = functions};

void disable_dangerous_functions() {
    std::vector<std::string> names;
    for (const auto& function : vorn_internal_functions()) {
        const auto starts_it = [&](std::string_view start) { return function.name.starts_with(start); };
        if (std::ranges::any_of(dangerous_functions, starts_it)) names.push_back(function.name);
    }
    for (const std::string& name : names) vorn_disable_function(name);
}

void start_runtime() {
    std::vector<const ModuleEntry*> modules;
    for (const ModuleEntry* module : kiv_builtin_modules()) {
        if (std::ranges::count(harmless_modules, module->name) != 0) modules.push_back(module);
    }
    if (kiv_runtime_startup(server, modules, &fuzz_module) != Status::ok) std::abort();
    disable_dangerous_functions();
    std::signal(SIGPROF, [](int) { vorn_interrupt_requested = 1; });
}

void set_timer(suseconds_t microseconds) {
    const itimerval setting{.it_value = {.tv_usec = microseconds}};
    setitimer(ITIMER_PROF, &setting, nullptr);
    vorn_interrupt_requested = 0;
}

// Two targets are about what happens before their script starts. The others ask for the input themselves.
RequestInfo describe_request() {
    RequestInfo info{.method = "POST", .request_uri = "/", .translated_path = script};
    if (script.ends_with("/query.kiv")) {
        info.query_string = info.cookie_header = server.unread_body = input;
        info.content_type = "application/x-www-form-urlencoded";
    } else if (script.ends_with("/multipart.kiv")) {
        info.content_type = input.substr(0, input.find('\n'));
        server.unread_body = input.substr(std::min(info.content_type->size() + 1, input.size()));
    } else {
        info.method = "GET";
    }
    info.content_length = static_cast<Long>(server.unread_body.size());
    return info;
}

void serve(std::string_view bytes) {
    input = bytes.substr(0, bytes.size() - 1);
    // The kept code target serves each input twice: compiled, then as kept.
    const int requests = script.ends_with("/kept.kiv") ? 2 : 1;
    for (int request = 0; request < requests; ++request) {
        for (unsigned bits = static_cast<unsigned char>(bytes.back()); const auto& [name, value] : switches) {
            if ((bits & 1) != 0) vorn_ini_alter(name, value, IniAccess::system, IniStage::activate);
            bits >>= 1;
        }
        set_timer(microseconds_for_a_request);
        if (kiv_request_begin(describe_request()) == Status::ok) kiv_run_primary_script();
        kiv_request_end();
        set_timer(0);
    }
}

}  // namespace
}  // namespace kiv

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* target = std::getenv("KIV_FUZZ_TARGET");
    if (target == nullptr) {
        std::fputs("kiv-fuzz is started by tests/fuzz/run\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    kiv::script = std::filesystem::canonical(target);
    kiv::start_runtime();
    std::atexit(kiv::kiv_runtime_shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, size_t size) {
    if (size != 0) kiv::serve({data, size});
    return 0;
}
