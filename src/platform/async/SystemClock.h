#pragma once

#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"

namespace tidewell::platform {

// Real time: `now` is the system's wall clock; delays run on the monotonic clock,
// so a change of the system time neither hurries nor stalls a timer.
class SystemClock final : public Clock {
public:
    explicit SystemClock(MainActor& mainActor) : mainActor_(mainActor) {}

    TimePoint now() const override;
    Cancellable schedule(Duration delay, std::function<void()> action) override;

private:
    MainActor& mainActor_;
};

}  // namespace tidewell::platform
