// kiv-hostile-host: serves each script that a line of standard input names, and then says on standard error
// what the request has left behind.
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "engine/core/memory.h"
#include "ext/builtin_modules.h"
#include "main/runtime.h"
#include "platform/interrupt_timer.h"
#include "tests/host/test_server.h"

namespace kiv {
namespace {

// A new descriptor gets the lowest free number, so one that is leaked lies below this.
constexpr int descriptors_watched = 24;

int open_descriptors() {
    int count = 0;
    for (int descriptor = 0; descriptor < descriptors_watched; ++descriptor)
        count += fcntl(descriptor, F_GETFD) != -1 ? 1 : 0;
    return count;
}

// The sanitizer's thread that watches how much memory is in use has a file of /proc open for a moment every
// tenth of a second, and for longer when the machine is busy. A descriptor that a request leaked stays open.
int descriptors_left(int before) {
    constexpr int looks = 10;
    int left = open_descriptors() - before;
    for (int look = 0; left > 0 && look < looks; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = std::min(left, open_descriptors() - before);
    }
    return left;
}

int run() {
    TestServer server;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    install_interrupt_signal();
    if (kiv_runtime_startup(server, kiv_builtin_modules()) != Status::ok) return 1;
    for (std::string script; std::getline(std::cin, script);) {
        const size_t blocks = vorn_swept_block_count();
        const int descriptors = open_descriptors();
        // Its signal is sent by the harness, which goes by processor time.
        const InterruptTimer timer(std::chrono::hours(1));
        server.serve(script.c_str());
        std::fprintf(stderr, "\nserved, leaving %zu blocks and %d descriptors\n",
                     vorn_swept_block_count() - blocks, descriptors_left(descriptors));
    }
    kiv_runtime_shutdown();
    return 0;
}

}  // namespace
}  // namespace kiv

int main() {
    return kiv::run();
}
