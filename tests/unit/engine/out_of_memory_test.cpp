// Running out of memory ends the process, with its message and the host's clean-up, whichever way it is
// found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "engine/core/bailout.h"
#include "engine/core/host.h"
#include "engine/core/memory.h"

namespace kiv {
namespace {

// As under a server that buffers its standard error: only what goes to the descriptor itself arrives.
void buffer_standard_error() {
    static char buffer[BUFSIZ];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    host.before_exit = [] { write(STDERR_FILENO, "cleaned up\n", 11); };
}

TEST(OutOfMemory, EndsTheProcessWithTheSizeAfterTheCleanUp) {
    EXPECT_EXIT(
        {
            buffer_standard_error();
            vorn_out_of_memory("emalloc", 4294967312);
        },
        testing::ExitedWithCode(1),
        "^FATAL:  emalloc\\(\\):  Unable to allocate 4294967312 bytes\ncleaned up\n$");
}

TEST(OutOfMemory, AFailedNewEndsTheProcessTheSameWay) {
    EXPECT_EXIT(
        {
            buffer_standard_error();
            vorn_guard([] { throw std::bad_alloc(); });
        },
        testing::ExitedWithCode(1), "^FATAL:  operator new\\(\\):  Unable to allocate memory\ncleaned up\n$");
}

}  // namespace
}  // namespace kiv
