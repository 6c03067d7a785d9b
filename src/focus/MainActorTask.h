#pragma once

#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/reactive/Cancellable.h"

#include <functional>
#include <memory>

namespace tidewell {

// The handle of a task on the main actor. Cancelling marks the task, which
// reads the mark at its own checkpoints, and ends a wait it is in.
class MainActorTask final {
public:
    using CancellationMark = std::shared_ptr<const bool>;

    MainActorTask() = default;
    MainActorTask(MainActorTask&&) noexcept = default;
    MainActorTask& operator=(MainActorTask&&) noexcept = default;

    // Waits `delay` on the clock, then runs `action` in a turn of its own on
    // the main actor; cancelled before that turn, it runs nothing.
    static MainActorTask afterDelay(platform::Clock& clock, platform::MainActor& mainActor,
                                    platform::Clock::Duration delay, std::function<void()> action);

    CancellationMark cancellationMark() const { return cancelled_; }

    void cancel() {
        if (cancelled_) *cancelled_ = true;
        wait_.cancel();
    }

private:
    std::shared_ptr<bool> cancelled_ = std::make_shared<bool>(false);
    platform::Cancellable wait_;
};

}  // namespace tidewell
