/*
 * Tests RepeatingTimer against a manually advanced clock. start ticks once per interval and passes
 * the callback its owner, which it holds only weakly. A timer stops when told to or once its owner
 * is gone, and leaves no pending entries in the clock. startAligned gives each tick the
 * whole-second instant it stands for, taken from the clock's grid rather than from when it fired.
 * LateClock checks this by delaying each firing by a cycling list of latenesses. A tick late by
 * more than an interval stands for the current second instead of catching up.
 */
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

// A whole number of seconds past the clock's epoch, so aligned ticks fall at clockStart plus whole
// seconds.
const Clock::TimePoint clockStart = Clock::TimePoint{} + 1'700'000'000s;

// The owner handed to the timers: it records tick times and holds its own timer, which in turn
// holds the owner weakly.
struct Ticker {
    std::vector<Clock::TimePoint> ticks;
    std::unique_ptr<RepeatingTimer> timer;
};

// Each tick at its own time, and a tick's next one within the same advance of
// the clock; of two timers due at once, the one started first ticks first.
TEST(RepeatingTimer, TicksEveryIntervalUntilStopped) {
    ManualClock clock(clockStart);
    auto owner = std::make_shared<Ticker>();
    auto other = std::make_shared<Ticker>();
    std::vector<std::string> order;
    owner->timer = RepeatingTimer::start<Ticker>(clock, 1s, owner, [&](Ticker& ticker) {
        ticker.ticks.push_back(clock.now());
        order.emplace_back("first");
    });
    other->timer = RepeatingTimer::start<Ticker>(clock, 1s, other, [&](Ticker& ticker) {
        ticker.ticks.push_back(clock.now());
        order.emplace_back("second");
    });

    clock.advance(999ms);
    EXPECT_TRUE(owner->ticks.empty());
    // 999 ms plus 2001 ms is 3 s in all, so each timer ticks at 1, 2 and 3 s.
    clock.advance(2001ms);
    EXPECT_EQ(owner->ticks, (std::vector<Clock::TimePoint>{clockStart + 1s, clockStart + 2s, clockStart + 3s}));
    EXPECT_EQ(other->ticks, owner->ticks);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));

    owner->timer->stop();
    clock.advance(5s);
    EXPECT_EQ(owner->ticks.size(), 3u);
    // The second timer goes on alone: 3 ticks plus 5 more is 8.
    EXPECT_EQ(other->ticks.size(), 8u);
    EXPECT_FALSE(owner->timer->isRunning());
    other->timer->stop();
    // With both timers stopped, no entries remain in the clock.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(RepeatingTimer, HoldsItsOwnerWeaklyAndStopsOnceItIsGone) {
    ManualClock clock(clockStart);
    int ticks = 0;
    auto owner = std::make_shared<Ticker>();
    std::weak_ptr<Ticker> watched = owner;
    // The timer outlives its owner here to show the owner is not kept alive by it.
    auto timer = RepeatingTimer::start<Ticker>(clock, 1s, owner, [&](Ticker&) { ++ticks; });
    // One tick at 1 s, and then the only owner is released.
    clock.advance(1s);
    owner.reset();
    EXPECT_TRUE(watched.expired());

    clock.advance(3s);
    // At its next due time the timer finds its owner gone, so it does not tick and stops itself.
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
        // This drops the last shared owner while its own tick runs, destroying the Ticker and the
        // timer it holds, and no further tick may follow.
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
        // Starts 300 ms past a whole second, so the first aligned tick, at clockStart plus 1 s, is
        // 700 ms away.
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

        // At least 599 ticks, since the last one may be delayed past the end of the 600 s advance.
        ASSERT_GE(owner->ticks.size(), static_cast<std::size_t>(ticks - 1));
        for (std::size_t tick = 0; tick < owner->ticks.size(); ++tick) {
            ASSERT_EQ(owner->ticks[tick], clockStart + (tick + 1) * 1s) << "tick " << tick;
            // Ticks take latenesses in turn, cycling through the list, so a tick's firing time
            // minus its instant equals the lateness at its index modulo the list size.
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

    // Tick 1 fires on time at 1 s. Tick 2 is due at 2 s but fires at 4.5 s, so it stands for 4 s,
    // and 2 s and 3 s are never delivered. Ticks at 5 s and 6 s follow on time.
    manual.advance(6s);

    EXPECT_EQ(owner->ticks,
              (std::vector<Clock::TimePoint>{clockStart + 1s, clockStart + 4s, clockStart + 5s, clockStart + 6s}));
}

}  // namespace
}  // namespace tidewell::platform
