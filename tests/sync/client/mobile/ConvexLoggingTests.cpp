#include "sync/client/mobile/convex_logging.h"

#include "support/CapturedConvexLog.h"
#include "sync/client/convex_log.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Each suite runs in a process of its own, so this is the process's first call.
TEST(ConvexLoggingFirstInstall, InstallsOneWriterAndLogsOneLineOnlyOnce) {
    ::testing::internal::CaptureStdout();
    init_convex_logging();
    init_convex_logging();
    convex_log().info("after install");
    convex_log().debug("below the level");
    const std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(count_of(output, "Convex core logging initialized"), 1U);
    EXPECT_EQ(count_of(output, "after install"), 1U);
    EXPECT_EQ(count_of(output, "below the level"), 0U);
}

TEST(ConvexLoggingBesideAnotherReceiver, RefusesWhenTheCoreLogAlreadyHasAReceiverAndThenReturnsAtOnce) {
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
}

}  // namespace
}  // namespace tidewell::sync
