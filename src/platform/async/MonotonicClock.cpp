#include "platform/async/MonotonicClock.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

namespace {

class SteadyClock final : public MonotonicClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                        std::chrono::time_point_cast<std::chrono::steady_clock::duration>(deadline));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
};

}  // namespace

MonotonicClock& MonotonicClock::system() {
    static SteadyClock clock;
    return clock;
}

}  // namespace tidewell::platform
