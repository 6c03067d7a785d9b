#include "platform/async/RepeatingTimer.h"

#include "support/LateClock.h"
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

TEST(RepeatingTimer, AlignedTicksStandForTheClocksWholeSecondsHoweverLateTheyFire) {
    const struct {
        const char* name;
        std::vector<Clock::Duration> latenesses;
    } cases[] = {
        {"on time", {0ms}},
        {"always late", {20ms}},
        {"late by changing amounts", {0ms, 20ms, 980ms, 1ms, 500ms, 999ms, 0ms}},
    };
    for (const auto& [name, latenesses] : cases) {
        SCOPED_TRACE(name);
        ManualClock manual(clockStart + 300ms);
        testing::LateClock clock(manual, latenesses);
        auto owner = std::make_shared<Ticker>();
        std::vector<Clock::TimePoint> firedAt;
        owner->timer =
            RepeatingTimer::startAligned<Ticker>(clock, 1s, owner, [&](Ticker& ticker, Clock::TimePoint instant) {
                ticker.ticks.push_back(instant);
                firedAt.push_back(manual.now());
            });

        constexpr int ticks = 600;
        manual.advance(ticks * 1s);

        ASSERT_GE(owner->ticks.size(), static_cast<std::size_t>(ticks - 1));
        for (std::size_t tick = 0; tick < owner->ticks.size(); ++tick) {
            ASSERT_EQ(owner->ticks[tick], clockStart + (tick + 1) * 1s) << "tick " << tick;
            ASSERT_EQ(firedAt[tick] - owner->ticks[tick], latenesses[tick % latenesses.size()]) << "tick " << tick;
        }
    }
}

TEST(RepeatingTimer, AnAlignedTickAWholeIntervalLateStandsForTheCurrentSecondWithoutCatchingUp) {
    ManualClock manual(clockStart);
    // The second tick fires 2.5 s late, as after a stalled main loop or a suspended machine.
    testing::LateClock clock(manual, {0ms, 2500ms, 0ms});
    auto owner = std::make_shared<Ticker>();
    owner->timer = RepeatingTimer::startAligned<Ticker>(
        clock, 1s, owner, [&](Ticker& ticker, Clock::TimePoint instant) { ticker.ticks.push_back(instant); });

    manual.advance(6s);

    EXPECT_EQ(owner->ticks,
              (std::vector<Clock::TimePoint>{clockStart + 1s, clockStart + 4s, clockStart + 5s, clockStart + 6s}));
}

}  // namespace
}  // namespace tidewell::platform
