/*
 * Keeps one next-due time. tryTick moves it past now when it has been reached, and tick and
 * waitReady sleep on the clock until it.
 */
#include "platform/async/Ticker.h"

namespace tidewell::platform {

Ticker::Ticker(MonotonicClock& clock, MonotonicClock::Duration period)
    : clock_(clock),
      period_(period),
      nextTick_(clock.now()) {}

bool Ticker::tryTick() {
    const auto now = clock_.now();
    if (now < nextTick_) return false;
    // Period 10, due at 100, now 125: two whole periods late, so the next tick is due at 130, and
    // 110 and 120 are skipped.
    const auto periodsLate = (now - nextTick_) / period_;
    nextTick_ += period_ * (periodsLate + 1);
    return true;
}

boost::asio::awaitable<void> Ticker::tick() {
    while (!tryTick()) co_await waitReady();
}

boost::asio::awaitable<void> Ticker::waitReady() {
    co_await clock_.sleepUntil(nextTick_);
}

}  // namespace tidewell::platform
