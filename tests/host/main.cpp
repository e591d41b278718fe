// kiv-run: runs each script as one request through the real request cycle, with every module loaded.
#include <csignal>
#include <cstdio>
#include <vector>

#include "engine/core/memory.h"
#include "engine/optimizer/optimizer.h"
#include "ext/builtin_modules.h"
#include "main/runtime.h"
#include "tests/host/test_server.h"

namespace kiv {
namespace {

constexpr int exit_failed = 1;
constexpr int exit_bad_usage = 2;

int usage() {
    std::fputs("usage: kiv-run [--headers] [--check-leaks] [--plain] FILE...\n", stderr);
    return exit_bad_usage;
}

// Only a build that bypasses the allocator's caches can count the blocks.
bool report_leaks() {
    if (heap::caches_blocks || vorn_swept_block_count() == 0) return false;
    std::fprintf(stderr, "kiv-run: %zu blocks of request memory were left to the sweep\n",
                 vorn_swept_block_count());
    return true;
}

int run(std::span<char* const> arguments) {
    TestServer server;
    bool checks_leaks = false;
    std::vector<const char*> scripts;
    for (const std::string_view argument : arguments) {
        if (argument == "--headers") {
            server.prints_headers = true;
        } else if (argument == "--check-leaks") {
            checks_leaks = true;
        } else if (argument == "--plain") {
            vorn_optimizes_code = false;
        } else if (argument.empty() || argument.starts_with("--")) {
            return usage();
        } else {
            scripts.push_back(argument.data());
        }
    }
    if (scripts.empty()) return usage();

    // As in a web server, a peer that has gone makes the write fail.
    std::signal(SIGPIPE, SIG_IGN);
    if (kiv_runtime_startup(server, kiv_builtin_modules()) != Status::ok) return exit_failed;
    for (const char* script : scripts) server.serve(script);
    kiv_runtime_shutdown();
    return checks_leaks && report_leaks() ? exit_failed : 0;
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
    return kiv::run({argv + 1, argv + argc});
}
