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

// Details vary from refusal to refusal; only the kind decides what is written.
TEST(RefusalLog, AFloodOfOneKindWithDistinctDetailsWritesOneLineASecond) {
    const auto sink = std::make_shared<MemoryLogSink>();
    auto now = std::chrono::steady_clock::time_point{};
    RefusalLog refusals(Logger("test", "refusals", sink), [&] { return now; });

    // 5,000 refusals over 2.5 seconds, each with a length of its own.
    for (int index = 0; index < 5000; ++index) {
        now = std::chrono::steady_clock::time_point{} + std::chrono::microseconds(index * 500);
        refusals.refused("an oversize message", "of " + std::to_string(1'048'577 + index) + " bytes");
    }

    EXPECT_EQ(sink->messages(),
              (std::vector<std::string>{
                  "Refused an oversize message of 1048577 bytes",
                  "Refused an oversize message of 1050577 bytes (2000 refusals since the last report)",
                  "Refused an oversize message of 1052577 bytes (2000 refusals since the last report)",
              }));
}

TEST(RefusalLog, RemembersBoundedlyManyKindsAndCountsTheRestAsOthers) {
    const auto sink = std::make_shared<MemoryLogSink>();
    auto now = std::chrono::steady_clock::time_point{};
    RefusalLog refusals(Logger("test", "refusals", sink), [&] { return now; });
    const auto refuseKinds = [&](int count) {
        for (int kind = 0; kind < count; ++kind) refusals.refused("kind " + std::to_string(kind));
    };

    // Kinds within their second fill every place: the rest share one.
    refuseKinds(RefusalLog::maximumKinds + 100);
    auto lines = sink->messages();
    ASSERT_EQ(lines.size(), RefusalLog::maximumKinds + 1);
    EXPECT_EQ(lines.back(), "Refused other refusals");

    // A second later they make room for new kinds, writing what they still count.
    now += RefusalLog::interval;
    refusals.refused("a new kind");
    lines = sink->messages();
    EXPECT_EQ(
        std::vector(lines.begin() + RefusalLog::maximumKinds + 1, lines.end()),
        (std::vector<std::string>{"Refused other refusals (99 refusals since the last report)", "Refused a new kind"}));
}

}  // namespace
}  // namespace tidewell::platform
