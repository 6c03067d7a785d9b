/*
 * Keeps two values in view state across renders: a revision counter that the view reads, and an
 * Observation holding the observed center and its three subscriptions. Each build returns at once
 * when the same center is already observed. Otherwise it replaces the subscriptions, and a write
 * bumps the revision only when the three facts together differ from the ones last seen.
 */
#include "app/common/CommandCenterFacts.h"

#include "platform/reactive/Cancellable.h"

#include <array>

namespace tidewell::app {

void observeCommandCenterFacts(platform::ui::BuildContext& context,
                               const std::shared_ptr<TidewellCommandCenter>& center) {
    using platform::ui::StateKey;
    struct Observation {
        const TidewellCommandCenter* center = nullptr;
        std::array<platform::Cancellable, 3> subscriptions;
    };
    const auto revision = context.state(StateKey<std::uint64_t>{"commandCenterFacts.revision"}, std::uint64_t{0});
    const auto observation =
        context.state(StateKey<std::shared_ptr<Observation>>{"commandCenterFacts"}, std::make_shared<Observation>());
    Observation& held = *observation.get();
    // The same pointer as last time means the existing subscriptions keep running, so a rebuild
    // does not subscribe again.
    if (held.center == center.get()) return;
    held.center = center.get();
    // Each property has its new value by the time its subscribers hear of it.
    const auto onWrite = [center, shown = std::make_shared<CommandCenterFacts>(CommandCenterFacts::of(*center)),
                          revision](const auto&) {
        const CommandCenterFacts now = CommandCenterFacts::of(*center);
        if (now == *shown) return;
        *shown = now;
        revision.set(revision.get() + 1);
    };
    // Assigning the new set replaces the array held for the previous center.
    held.subscriptions = {center->isSignedIn.publisher().sink(onWrite),
                          center->isBlockingActive.publisher().sink(onWrite),
                          center->selectedAppCount.publisher().sink(onWrite)};
}

}  // namespace tidewell::app
