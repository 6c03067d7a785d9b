#include "platform/logging/RefusalLog.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

TEST(RefusalLog, WritesEachKindAtMostOnceASecondCountingTheRefusalsSinceItsLastLine) {
    const auto sink = std::make_shared<MemoryLogSink>();
    auto now = std::chrono::steady_clock::time_point{};
    RefusalLog refusals(Logger("test", "refusals", sink), [&] { return now; });

    // When each refusal comes, in milliseconds from the first, and of what kind.
    const std::pair<int, std::string> refused[] = {
        {0, "a connection"},    {200, "a connection"}, {300, "a message"},
        {500, "a connection"},  {999, "a connection"}, {1000, "a connection"},
        {1100, "a connection"}, {1200, "a message"},   {3000, "a connection"},
    };
    for (const auto& [at, what] : refused) {
        now = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(at);
        refusals.refused(what);
    }

    EXPECT_EQ(sink->messages(), (std::vector<std::string>{
                                    "Refused a connection",
                                    "Refused a message",
                                    "Refused a connection (4 refusals since the last report)",
                                    // The second message came within a second of the first.
                                    "Refused a connection (2 refusals since the last report)",
                                }));
}

}  // namespace
}  // namespace tidewell::platform
