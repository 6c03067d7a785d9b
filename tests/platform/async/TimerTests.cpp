#include "platform/async/RepeatingTimer.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint clockStart = Clock::TimePoint{} + 1'700'000'000s;

TEST(ManualClock, RunsDueActionsInDueOrderAtTheirOwnTime) {
    ManualClock clock(clockStart);
    std::vector<std::pair<std::string, Clock::TimePoint>> fired;
    auto record = [&](std::string name) { return [&, name] { fired.emplace_back(name, clock.now()); }; };
    auto late = clock.schedule(3s, record("late"));
    auto early = clock.schedule(1s, record("early"));
    auto sameTimeSecond = clock.schedule(1s, record("early too"));
    auto cancelled = clock.schedule(2s, record("cancelled"));
    cancelled.cancel();

    clock.advance(2500ms);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, Clock::TimePoint>>{{"early", clockStart + 1s},
                                                                            {"early too", clockStart + 1s}}));
    EXPECT_EQ(clock.now(), clockStart + 2500ms);

    clock.advance(500ms);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired.back(), std::make_pair(std::string("late"), clockStart + 3s));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ManualClock, AnActionScheduledByAnActionRunsInTheSameAdvanceWhenDue) {
    ManualClock clock(clockStart);
    std::vector<Clock::TimePoint> fired;
    Cancellable chained;
    auto first = clock.schedule(1s, [&] {
        fired.push_back(clock.now());
        chained = clock.schedule(1s, [&] { fired.push_back(clock.now()); });
    });
    clock.advance(5s);
    EXPECT_EQ(fired, (std::vector<Clock::TimePoint>{clockStart + 1s, clockStart + 2s}));
}

struct Ticker {
    std::vector<Clock::TimePoint> ticks;
    std::unique_ptr<RepeatingTimer> timer;
};

TEST(RepeatingTimer, TicksEveryIntervalUntilStopped) {
    ManualClock clock(clockStart);
    auto owner = std::make_shared<Ticker>();
    owner->timer =
        RepeatingTimer::start<Ticker>(clock, 1s, owner, [&](Ticker& ticker) { ticker.ticks.push_back(clock.now()); });

    clock.advance(999ms);
    EXPECT_TRUE(owner->ticks.empty());
    clock.advance(2001ms);
    EXPECT_EQ(owner->ticks, (std::vector<Clock::TimePoint>{clockStart + 1s, clockStart + 2s, clockStart + 3s}));

    owner->timer->stop();
    clock.advance(5s);
    EXPECT_EQ(owner->ticks.size(), 3u);
    EXPECT_FALSE(owner->timer->isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(RepeatingTimer, HoldsItsOwnerWeaklyAndStopsOnceItIsGone) {
    ManualClock clock(clockStart);
    int ticks = 0;
    auto owner = std::make_shared<Ticker>();
    std::weak_ptr<Ticker> watched = owner;
    // The timer outlives its owner here to show the owner is not kept alive by it.
    auto timer = RepeatingTimer::start<Ticker>(clock, 1s, owner, [&](Ticker&) { ++ticks; });
    clock.advance(1s);
    owner.reset();
    EXPECT_TRUE(watched.expired());

    clock.advance(3s);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(RepeatingTimer, AnOwnerReleasedFromInsideItsOwnTickTakesTheTimerWithIt) {
    ManualClock clock(clockStart);
    auto owner = std::make_shared<Ticker>();
    std::weak_ptr<Ticker> watched = owner;
    int ticks = 0;
    owner->timer = RepeatingTimer::start<Ticker>(clock, 1s, owner, [&](Ticker&) {
        ++ticks;
        owner.reset();
    });
    clock.advance(3s);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
}  // namespace tidewell::platform
