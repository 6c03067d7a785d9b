/*
 * Builds a delayed main-actor task: the clock wait posts the action to the main actor, which runs
 * it only if the task's shared cancellation mark is still unset.
 */
#include "focus/MainActorTask.h"

namespace tidewell {

MainActorTask MainActorTask::afterDelay(platform::Clock& clock, platform::MainActor& mainActor,
                                        platform::Clock::Duration delay, std::function<void()> action) {
    MainActorTask task;
    task.wait_ = clock.schedule(delay, [&mainActor, cancelled = task.cancellationMark(), action = std::move(action)] {
        mainActor.post([cancelled, action] {
            if (!*cancelled) action();
        });
    });
    return task;
}

}  // namespace tidewell
