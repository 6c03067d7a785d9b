#include "platform/async/ClockAlarm.h"

#include "support/AsyncTesting.h"
#include "support/platform/async/VirtualMonotonicClock.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;
using testing::runReady;

// Alarms due a second from now, on virtual time: the clock moves when told.
struct OnVirtualTime {
    VirtualMonotonicClock clock;
    boost::asio::io_context context;

    MonotonicClock::TimePoint due() const { return clock.now() + 1s; }
    // Lets every alarm due by then ring.
    void ringDue() {
        runReady(context);
        clock.advance(1s);
        runReady(context);
    }
};

// Alarms on the machine's steady clock, due at once, so nothing waits for real
// time: their timers have all come by the context's first look.
struct OnRealTime {
    MonotonicClock& clock = MonotonicClock::system();
    boost::asio::io_context context;

    MonotonicClock::TimePoint due() const { return clock.now(); }
    void ringDue() {
        context.restart();
        context.run();
    }
};

template <typename Time>
struct ClockAlarmTest : ::testing::Test {
    std::shared_ptr<ClockAlarm> set(MonotonicClock::TimePoint at, std::function<void()> ring) {
        return ClockAlarm::set(time.clock, at, time.context.get_executor(), std::move(ring));
    }

    Time time;
    std::vector<std::string> rang;
};

using Clocks = ::testing::Types<OnVirtualTime, OnRealTime>;
TYPED_TEST_SUITE(ClockAlarmTest, Clocks);

TYPED_TEST(ClockAlarmTest, RingsWhenItsTimeComesUnlessCancelledFirst) {
    const auto at = this->time.due();
    const auto kept = this->set(at, [this] { this->rang.push_back("kept"); });
    const auto cancelled = this->set(at, [this] { this->rang.push_back("cancelled"); });
    cancelled->cancel();
    this->time.ringDue();
    EXPECT_EQ(this->rang, std::vector<std::string>{"kept"});
    // Done with, either way: cancelling now is harmless.
    kept->cancel();
    cancelled->cancel();
}

// Both come in the same pass, so the second's ring is already on its way when
// the first cancels it: as a peer's deadline and its proof may meet.
TYPED_TEST(ClockAlarmTest, OfTwoAlarmsDueAtOnceEachCancellingTheOtherOnlyOneRings) {
    const auto at = this->time.due();
    std::shared_ptr<ClockAlarm> first;
    std::shared_ptr<ClockAlarm> second;
    first = this->set(at, [this, &second] {
        this->rang.push_back("first");
        second->cancel();
    });
    second = this->set(at, [this, &first] {
        this->rang.push_back("second");
        first->cancel();
    });
    this->time.ringDue();
    EXPECT_EQ(this->rang.size(), 1u) << ::testing::PrintToString(this->rang);
}

}  // namespace
}  // namespace tidewell::platform
