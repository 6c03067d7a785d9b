/*
 * Keeps each alarm's deadline in one time-ordered multimap under one mutex, and keeps the clock's
 * single timer armed at the earliest of them. An Entry comes from add, reaches set through
 * setDeadline and removes itself when destroyed. fireDue runs when the timer fires: it notifies
 * and drops every due deadline, then rearms for the next.
 */
#include "platform/async/Alarm.h"

#include "platform/async/WakeSignal.h"

namespace tidewell::platform {

class AlarmSchedule::Entry final : public MonotonicClock::Alarm {
public:
    Entry(AlarmSchedule& schedule, std::shared_ptr<WakeSignal> signal)
        : schedule_(schedule),
          signal_(std::move(signal)) {}
    ~Entry() override { schedule_.remove(*this); }

    void setDeadline(TimePoint deadline) override { schedule_.set(*this, deadline); }

private:
    friend class AlarmSchedule;

    AlarmSchedule& schedule_;
    // Notified under the schedule's lock, which the release takes too: the
    // signal never outlives its owner's wait on another thread's account.
    const std::shared_ptr<WakeSignal> signal_;
    std::optional<Deadlines::iterator> position_;
};

std::unique_ptr<MonotonicClock::Alarm> AlarmSchedule::add(std::shared_ptr<WakeSignal> signal) {
    return std::make_unique<Entry>(*this, std::move(signal));
}

void AlarmSchedule::set(Entry& entry, TimePoint deadline) {
    std::lock_guard lock(mutex_);
    // A new deadline replaces the old one, so an entry holds at most one place in the map.
    if (entry.position_) deadlines_.erase(*std::exchange(entry.position_, std::nullopt));
    // A deadline already past is notified at once and is not kept.
    if (deadline <= now_()) {
        entry.signal_->notify();
        return;
    }
    entry.position_ = deadlines_.emplace(deadline, &entry);
    // Example: with the timer armed at 10, a deadline of 15 returns here, and the firing at 10
    // rearms for it; a deadline of 5 rearms at 5.
    if (armedAt_ && *armedAt_ <= deadline) return;
    armedAt_ = deadline;
    arm_(deadline);
}

void AlarmSchedule::remove(Entry& entry) {
    std::lock_guard lock(mutex_);
    if (entry.position_) deadlines_.erase(*entry.position_);
}

void AlarmSchedule::fireDue(TimePoint now) {
    std::lock_guard lock(mutex_);
    // upper_bound makes a deadline equal to now count as due.
    const auto due = deadlines_.upper_bound(now);
    for (auto it = deadlines_.begin(); it != due; ++it) {
        it->second->signal_->notify();
        // Reset so that a later set or the destructor never erases an iterator this erase removes.
        it->second->position_.reset();
    }
    deadlines_.erase(deadlines_.begin(), due);
    armedAt_.reset();
    if (deadlines_.empty()) return;
    armedAt_ = deadlines_.begin()->first;
    arm_(*armedAt_);
}

}  // namespace tidewell::platform
