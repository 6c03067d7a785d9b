#include "platform/async/ManualClock.h"
#include "platform/async/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint start = Clock::TimePoint{} + 1'700'000'000s;

TEST(ManualClock, RunsDueActionsInDueOrderAtTheirOwnTime) {
    ManualClock clock(start);
    std::vector<std::pair<std::string, Clock::TimePoint>> fired;
    auto record = [&](std::string name) { return [&, name] { fired.emplace_back(name, clock.now()); }; };
    auto late = clock.schedule(3s, record("late"));
    auto early = clock.schedule(1s, record("early"));
    auto sameTimeSecond = clock.schedule(1s, record("early too"));
    auto cancelled = clock.schedule(2s, record("cancelled"));
    cancelled.cancel();

    clock.advance(2500ms);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, Clock::TimePoint>>{{"early", start + 1s},
                                                                            {"early too", start + 1s}}));
    EXPECT_EQ(clock.now(), start + 2500ms);

    clock.advance(500ms);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired.back(), std::make_pair(std::string("late"), start + 3s));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ManualClock, AnActionScheduledByAnActionRunsInTheSameAdvanceWhenDue) {
    ManualClock clock(start);
    std::vector<Clock::TimePoint> fired;
    Cancellable chained;
    auto first = clock.schedule(1s, [&] {
        fired.push_back(clock.now());
        chained = clock.schedule(1s, [&] { fired.push_back(clock.now()); });
    });
    clock.advance(5s);
    EXPECT_EQ(fired, (std::vector<Clock::TimePoint>{start + 1s, start + 2s}));
}

struct Ticker {
    std::vector<Clock::TimePoint> ticks;
    std::unique_ptr<RepeatingTimer> timer;
};

TEST(RepeatingTimer, TicksEveryIntervalUntilStopped) {
    ManualClock clock(start);
    auto owner = std::make_shared<Ticker>();
    owner->timer =
        RepeatingTimer::start<Ticker>(clock, 1s, owner, [&](Ticker& ticker) { ticker.ticks.push_back(clock.now()); });

    clock.advance(999ms);
    EXPECT_TRUE(owner->ticks.empty());
    clock.advance(2001ms);
    EXPECT_EQ(owner->ticks, (std::vector<Clock::TimePoint>{start + 1s, start + 2s, start + 3s}));

    owner->timer->stop();
    clock.advance(5s);
    EXPECT_EQ(owner->ticks.size(), 3u);
    EXPECT_FALSE(owner->timer->isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(RepeatingTimer, HoldsItsOwnerWeaklyAndStopsOnceItIsGone) {
    ManualClock clock(start);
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
    ManualClock clock(start);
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
