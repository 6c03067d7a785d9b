#include "platform/async/MonotonicClock.h"

#include "platform/async/Alarm.h"
#include "platform/async/ThreadPool.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

namespace {

using std::chrono::time_point_cast;

class SteadyClock final : public MonotonicClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                        time_point_cast<std::chrono::steady_clock::duration>(deadline));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }

    std::unique_ptr<Alarm> makeAlarm(std::shared_ptr<WakeSignal> signal) override {
        return alarms_.add(std::move(signal));
    }

private:
    // On the shared pool, set only under the schedule's lock. A setting that
    // is replaced cancels the wait before; a wait that had already fired when
    // it was replaced only looks for due alarms once more.
    void arm(TimePoint at) {
        timer_.expires_at(time_point_cast<std::chrono::steady_clock::duration>(at));
        timer_.async_wait([this](const boost::system::error_code& error) {
            if (!error) alarms_.fireDue(now());
        });
    }

    boost::asio::steady_timer timer_{ThreadPool::shared().context()};
    AlarmSchedule alarms_{[this] { return now(); }, [this](TimePoint at) { arm(at); }};
};

}  // namespace

MonotonicClock& MonotonicClock::system() {
    // Never destroyed: the pool's threads may run its timer's handler to the end.
    static SteadyClock* const clock = new SteadyClock;
    return *clock;
}

}  // namespace tidewell::platform
