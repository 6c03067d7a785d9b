#pragma once

#include "platform/async/Clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace tidewell::platform {

// Virtual time for tests: time stands still until `advance` moves it, running
// each action that falls due, in due order, with `now` set to its due time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start) : now_(start) {}

    TimePoint now() const override { return now_; }
    Cancellable schedule(Duration delay, std::function<void()> action) override;

    void advance(Duration duration);
    void setNow(TimePoint instant);

    std::size_t pendingCount() const { return pending_->size(); }

private:
    // Keyed by due time, then by order of scheduling, so equal due times run first come first served.
    using Pending = std::map<std::pair<TimePoint, std::uint64_t>, std::function<void()>>;

    TimePoint now_;
    std::uint64_t nextSequence_ = 0;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

}  // namespace tidewell::platform
