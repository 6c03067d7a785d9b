#include "sync/client/mobile/convex_logging.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

TEST(ConvexLogging, InstallsOneWriterAndLogsOneLineOnlyOnce) {
    testing::internal::CaptureStdout();
    init_convex_logging();
    init_convex_logging();
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output.find("Convex core logging initialized"), output.rfind("Convex core logging initialized"));
    EXPECT_NE(output.find("Convex core logging initialized"), std::string::npos);
}

}  // namespace
}  // namespace tidewell::sync
