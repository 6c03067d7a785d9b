/*
 * Checks `init_convex_logging` once with no receiver installed and once beside an existing
 * receiver. Each check runs in a freshly started process, because the core log accepts a receiver
 * only once per process. The output written to stdout is captured, and the check counts how often
 * each line appears in it.
 */
#include "sync/client/mobile/convex_logging.h"

#include "support/CapturedConvexLog.h"
#include "sync/client/convex_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tidewell::sync {
namespace {

// Counts overlapping matches, because the search resumes one character past each hit: "aa" occurs
// 3 times in "aaaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The core log takes its receiver once per process, so each case runs where
// nothing has installed one yet: a process started anew for it alone.
template <typename Check>
void inAFreshProcess(Check check) {
    // The "threadsafe" style re-executes the test binary for the child, so the child starts with
    // no receiver left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectation failures inside the child do not reach the parent, so the child's exit code
    // carries them: any failure exits 1 and fails this check.
    EXPECT_EXIT(
        {
            check();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The second call must not log the initialization line again, and a debug line falls below the
// installed level and is dropped.
TEST(ConvexLoggingFirstInstall, InstallsOneWriterAndLogsOneLineOnlyOnce) {
    inAFreshProcess([] {
        ::testing::internal::CaptureStdout();
        init_convex_logging();
        init_convex_logging();
        convex_log().info("after install");
        convex_log().debug("below the level");
        const std::string output = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ(count_of(output, "Convex core logging initialized"), 1U);
        EXPECT_EQ(count_of(output, "after install"), 1U);
        EXPECT_EQ(count_of(output, "below the level"), 0U);
    });
}

// `CapturedConvexLog` takes the receiver first, so the first call must throw; the second must
// return without throwing and print nothing.
TEST(ConvexLoggingBesideAnotherReceiver, RefusesWhenTheCoreLogAlreadyHasAReceiverAndThenReturnsAtOnce) {
    inAFreshProcess([] {
        const tidewell::testing::CapturedConvexLog already_installed;
        ::testing::internal::CaptureStdout();
        try {
            init_convex_logging();
            ADD_FAILURE() << "installed a second receiver";
        } catch (const std::runtime_error& fault) {
            EXPECT_STREQ(fault.what(), "Unable to install global subscriber");
        }
        EXPECT_NO_THROW(init_convex_logging());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    });
}

}  // namespace
}  // namespace tidewell::sync
