// kiv-run: runs each script as one request through the real request cycle, with every module loaded.
#include <csignal>
#include <cstdio>
#include <vector>

#include "engine/compiler/kept_code.h"
#include "engine/core/memory.h"
#include "engine/optimizer/kept_steps.h"
#include "engine/optimizer/optimizer.h"
#include "ext/builtin_modules.h"
#include "main/runtime.h"
#include "tests/host/test_server.h"

namespace kiv {
namespace {

// Given when the runtime does not start or when leaks are reported. A script that fails does not
// change the exit status, because serve returns nothing.
constexpr int exit_failed = 1;
constexpr int exit_bad_usage = 2;

int usage() {
    std::fputs("usage: kiv-run [--headers] [--check-leaks] [--plain | --optimize-all] [--compile FILE]... "
               "[--count-kept-code] [--check-kept-steps] FILE...\n",
               stderr);
    return exit_bad_usage;
}

// Only a build that bypasses the allocator's caches can count the blocks.
bool report_leaks() {
    // Where the allocator caches blocks this is false whatever was left, so --check-leaks then
    // passes without having checked.
    if (heap::caches_blocks || vorn_swept_block_count() == 0) return false;
    std::fprintf(stderr, "kiv-run: %zu blocks of request memory were left to the sweep\n",
                 vorn_swept_block_count());
    return true;
}

// All arguments are read before the runtime starts, so an option holds for every script wherever
// it stands: in "a.kiv --headers b.kiv" both scripts print their headers.
int run(std::span<char* const> arguments) {
    TestServer server;
    bool checks_leaks = false;
    bool counts_kept_code = false;
    std::vector<const char*> scripts;
    std::vector<const char*> compiled_first;
    for (auto next = arguments.begin(); next != arguments.end(); ++next) {
        const std::string_view argument = *next;
        if (argument == "--headers") {
            server.prints_headers = true;
        } else if (argument == "--check-leaks") {
            checks_leaks = true;
        } else if (argument == "--compile" && next + 1 != arguments.end()) {
            // Steps over the file name, so that it is not taken for a script to serve. A --compile
            // with nothing after it fails the condition above and reaches usage() as an unknown
            // option.
            compiled_first.push_back(*++next);
        } else if (argument == "--count-kept-code") {
            counts_kept_code = true;
        } else if (argument == "--check-kept-steps") {
            vorn_checks_kept_steps = true;
        } else if (argument == "--plain") {
            vorn_optimizes_code = false;
        } else if (argument == "--optimize-all") {
            vorn_optimizes_all_code = true;
        } else if (argument.empty() || argument.starts_with("--")) {
            return usage();
        } else {
            scripts.push_back(*next);
        }
    }
    // Files given to --compile do not count: at least one script must be served.
    if (scripts.empty()) return usage();

    // As in a web server, a peer that has gone makes the write fail.
    std::signal(SIGPIPE, SIG_IGN);
    if (kiv_runtime_startup(server, kiv_builtin_modules()) != Status::ok) return exit_failed;
    // Comes before the scripts are served, so that they can meet code already kept. The second
    // argument asks for a further round, which also makes the routines.
    server.compile(compiled_first, vorn_checks_kept_steps);
    for (const char* script : scripts) server.serve(script);
    // After the requests, which may have printed no line end.
    if (counts_kept_code)
        std::fprintf(stderr, "\nkept code reused %llu times, kept steps %llu times\n",
                     static_cast<unsigned long long>(vorn_kept_code_reuses()),
                     static_cast<unsigned long long>(vorn_kept_steps_reuses()));
    kiv_runtime_shutdown();
    // Because of the short circuit, leaks are counted and printed only under --check-leaks.
    return checks_leaks && report_leaks() ? exit_failed : 0;
}

}  // namespace
}  // namespace kiv

int main(int argc, char** argv) {
    // Leaves out the program's own name.
    return kiv::run({argv + 1, argv + argc});
}
