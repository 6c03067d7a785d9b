#pragma once

#include "platform/async/MonotonicClock.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tidewell::platform {

// The deadlines of one clock's alarms, served by a single timer that the
// clock keeps at the earliest of them. A deadline that moves later leaves the
// timer alone: it fires at the old one, finds nothing due and is set for the
// next.
class AlarmSchedule final {
public:
    using TimePoint = MonotonicClock::TimePoint;

    // `now` reads the clock; `arm` sets its timer to fire at a time (called
    // under the schedule's lock, so it must not call back in).
    AlarmSchedule(std::function<TimePoint()> now, std::function<void(TimePoint)> arm)
        : now_(std::move(now)),
          arm_(std::move(arm)) {}
    AlarmSchedule(const AlarmSchedule&) = delete;
    AlarmSchedule& operator=(const AlarmSchedule&) = delete;

    std::unique_ptr<MonotonicClock::Alarm> add(std::shared_ptr<WakeSignal> signal);

    // Notifies every alarm due by `now` and sets the timer for the next one.
    void fireDue(TimePoint now);

private:
    class Entry;
    using Deadlines = std::multimap<TimePoint, Entry*>;

    void set(Entry& entry, TimePoint deadline);
    void remove(Entry& entry);

    const std::function<TimePoint()> now_;
    const std::function<void(TimePoint)> arm_;
    std::mutex mutex_;
    Deadlines deadlines_;
    std::optional<TimePoint> armedAt_;
};

}  // namespace tidewell::platform
