/*
 * Checks libraries that are loaded only when one of their functions is first called: that the call
 * delivers its arguments and result intact, when the start-up hook runs, and how the process ends
 * if loading fails. Each KIV_DEFERRED_LIBRARY line ties a library to one function and an optional
 * hook, and the tests then call that function like any other. Without KIV_DEFERRED_LIBRARIES
 * nothing here is compiled.
 */
#include "platform/deferred_library.h"

#include <gtest/gtest.h>

#if KIV_DEFERRED_LIBRARIES

#include "tests/fixtures/deferred_functions.h"

namespace kiv {
namespace {

int starts = 0;

bool count_start() {
    ++starts;
    return true;
}

bool refuse_start() {
    return false;
}

}  // namespace

// One library for each function, so that each one's first call goes through the loader.
KIV_DEFERRED_LIBRARY(weighing_library, KIV_DEFERRED_FIXTURE, count_start, kiv_fixture_weigh)
KIV_DEFERRED_LIBRARY(listing_library, KIV_DEFERRED_FIXTURE, nullptr, kiv_fixture_weigh_listed)
KIV_DEFERRED_LIBRARY(quad_library, KIV_DEFERRED_FIXTURE, nullptr, kiv_fixture_quad)
KIV_DEFERRED_LIBRARY(absent_library, "libkiv-absent.so.1", nullptr, kiv_absent_library_function)
KIV_DEFERRED_LIBRARY(lacking_library, KIV_DEFERRED_FIXTURE, nullptr, kiv_fixture_absent)
KIV_DEFERRED_LIBRARY(unstarting_library, KIV_DEFERRED_FIXTURE, refuse_start, kiv_fixture_unstarted)

namespace {

TEST(DeferredLibrary, FirstCallsKeepEveryArgument) {
    EXPECT_FALSE(deferred_library_loaded(weighing_library));
    // Before loading, this reports success without running the hook. The first real call runs it
    // once, the second call not again, and a request after loading runs it once more.
    EXPECT_TRUE(start_loaded_library(weighing_library));
    EXPECT_EQ(starts, 0);
    // The sum of i * i for the integers 1 to 8, and of (8 + j) * (j + 0.5) for the doubles j + 0.5, j from 1
    // to 9.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(kiv_fixture_weigh(1, 2, 3, 4, 5, 6, 7, 8, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5),
                  907.5);
    EXPECT_TRUE(deferred_library_loaded(weighing_library));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(start_loaded_library(weighing_library));
    EXPECT_EQ(starts, 2);

    // 285 is 1*1 + 2*2 and so on up to 9*9, so a lost or swapped argument changes the result.
    EXPECT_EQ(kiv_fixture_weigh_listed(9, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0), 285.0);
    const FixtureQuad quad = kiv_fixture_quad(40);
    // The weights keep the fields apart: they must be 40, 41, 42 and 43, in that order.
    EXPECT_EQ(quad.a + quad.b * 10 + quad.c * 100 + quad.d * 1000, 40 + 410 + 4200 + 43000);
}

// Each statement runs in a child process, so the exit with 127 does not end the test program.
TEST(DeferredLibrary, ABrokenInstallationEndsTheProcessAtTheFirstCall) {
    EXPECT_EXIT(kiv_absent_library_function(), testing::ExitedWithCode(127),
                "^kiv: cannot load libkiv-absent.so.1: libkiv-absent.so.1: cannot open shared object file");
    EXPECT_EXIT(kiv_fixture_absent(), testing::ExitedWithCode(127),
                "^kiv: cannot load .*: undefined symbol: kiv_fixture_absent\n$");
    EXPECT_EXIT(kiv_fixture_unstarted(), testing::ExitedWithCode(127),
                "^kiv: cannot load .*: its start-up failed\n$");
}

}  // namespace
}  // namespace kiv

#endif
