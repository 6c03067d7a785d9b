/*
 * Checks that an alarm wakes its signal's waiter at the last deadline it was given, and never once
 * the alarm itself is released. It also checks that, on the real system clock, a later alarm does
 * not hold back an earlier one. Each Watched joins a WakeSignal, an alarm the clock made on that
 * signal, and a wait on the signal already started on the test's loop. The tests set deadlines,
 * move virtual time or run posted handlers, and then check which waits have finished.
 */
#include "platform/async/MonotonicClock.h"
#include "platform/async/VirtualMonotonicClock.h"
#include "platform/async/WakeSignal.h"
#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;
using testing::runOnePosted;
using testing::runReady;
using testing::start;

// One alarm and a wait on its signal, on a test's own loop.
struct Watched {
    // Members are built in the order they are declared, so the signal exists before the alarm and
    // the wait both take it.
    Watched(boost::asio::io_context& context, MonotonicClock& clock)
        : signal(std::make_shared<WakeSignal>(context.get_executor())),
          alarm(clock.makeAlarm(signal)),
          woken(start(context, signal->wait())) {}

    std::shared_ptr<WakeSignal> signal;
    std::unique_ptr<MonotonicClock::Alarm> alarm;
    testing::Started<void> woken;
};

TEST(Alarm, WakesAtItsLatestDeadlineAndNeverOnceReleased) {
    boost::asio::io_context context;
    VirtualMonotonicClock clock;
    Watched moved(context, clock);
    Watched released(context, clock);
    Watched due(context, clock);
    moved.alarm->setDeadline(clock.now() + 10s);
    // The second deadline replaces the first, so this alarm is due at 20s, not 10s.
    moved.alarm->setDeadline(clock.now() + 20s);
    released.alarm->setDeadline(clock.now() + 5s);
    // The alarm goes before any time passes, so its wait is left pending and is cancelled at the
    // end.
    released.alarm.reset();
    // A deadline of exactly now is already due, with no advance needed.
    due.alarm->setDeadline(clock.now());
    runReady(context);
    EXPECT_TRUE(due.woken.done()) << "a deadline that has come wakes at once";

    // At 19s, released's 5s has passed but moved's 20s has not; neither wakes.
    clock.advance(19s);
    runReady(context);
    EXPECT_FALSE(moved.woken.done()) << "the earlier deadline was replaced";
    EXPECT_FALSE(released.woken.done());

    clock.advance(1s);
    runReady(context);
    EXPECT_TRUE(moved.woken.done());
    EXPECT_FALSE(released.woken.done());
    // The released wait can never finish on its own, so it is cancelled and run out before the
    // test ends.
    released.woken.cancel();
    runReady(context);
}

// The system clock keeps one timer at the earliest deadline: an alarm set
// after a later one must bring that timer forward.
TEST(Alarm, TheSystemClocksTimerComesForwardForAnEarlierAlarm) {
    boost::asio::io_context context;
    // This is real steady time, so the test waits about 5ms of wall time.
    MonotonicClock& clock = MonotonicClock::system();
    Watched late(context, clock);
    Watched early(context, clock);
    late.alarm->setDeadline(clock.now() + 1h);
    early.alarm->setDeadline(clock.now() + 5ms);
    while (!early.woken.done()) ASSERT_EQ(runOnePosted(context), 1U) << "the early alarm never woke";
    EXPECT_FALSE(late.woken.done());
    // Drops the hour-long alarm and ends its wait, so no task is left pending.
    late.alarm.reset();
    late.woken.cancel();
    runReady(context);
}

}  // namespace
}  // namespace tidewell::platform
