/*
 * Lets tests drive sleeping coroutines by hand. sleepUntil files a wake signal under its deadline
 * in a mutex-guarded multimap and awaits it; advance moves now forward, then notifies and drops
 * each sleeper whose deadline it has reached. A sleeper also removes its own entry however its
 * wait ends.
 */
#include "support/platform/async/VirtualMonotonicClock.h"

#include "platform/async/WakeSignal.h"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

MonotonicClock::TimePoint VirtualMonotonicClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

boost::asio::awaitable<void> VirtualMonotonicClock::sleepUntil(TimePoint deadline) {
    auto signal = std::make_shared<WakeSignal>(co_await boost::asio::this_coro::executor);
    {
        std::lock_guard lock(mutex_);
        // A deadline already reached returns without sleeping or registering a sleeper.
        if (deadline <= now_) co_return;
        sleepers_.emplace(deadline, signal);
    }
    // A sleep that is cancelled leaves no sleeper behind.
    struct Unregister {
        VirtualMonotonicClock& clock;
        const std::shared_ptr<WakeSignal>& signal;
        TimePoint deadline;
        // This runs on every exit from the wait. After a normal wake, advance has already erased
        // the entry, so the search finds nothing. Matching by pointer removes only this sleeper
        // among others with the same deadline.
        ~Unregister() {
            std::lock_guard lock(clock.mutex_);
            auto [first, last] = clock.sleepers_.equal_range(deadline);
            for (auto it = first; it != last; ++it) {
                if (it->second == signal) {
                    clock.sleepers_.erase(it);
                    break;
                }
            }
        }
    } const unregister{*this, signal, deadline};
    co_await signal->wait();
}

void VirtualMonotonicClock::advance(Duration duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
    // upper_bound makes a deadline equal to the new now due: with now at 5s, sleepers at 5s wake
    // and those at 6s stay.
    const auto due = sleepers_.upper_bound(now_);
    for (auto it = sleepers_.begin(); it != due; ++it) it->second->notify();
    sleepers_.erase(sleepers_.begin(), due);
}

std::size_t VirtualMonotonicClock::sleeperCount() const {
    std::lock_guard lock(mutex_);
    return sleepers_.size();
}

}  // namespace tidewell::platform
