/*
 * Keeps one borderless, screen-saver-level panel per attached screen, keyed by the screen's key,
 * each showing the break takeover view. `present` drops the panels of detached screens and creates
 * panels for new ones. It replaces a panel's view only when the session changes or the panel has
 * none, then brings each panel up. `dismiss` fades the visible panels and orders each one out
 * after `fadeOutDuration` through a cancellable task, which `show` cancels if a present arrives
 * during the fade. The views' skip actions hold only a weak pointer, so they never keep the
 * controller alive.
 */
#include "focus/BreakTakeoverController.h"

#include "focus/BreakTakeoverView.h"
#include "focus/FocusPeriodTiming.h"
#include "platform/appkit/Panel.h"
#include "platform/appkit/ScreenSet.h"
#include "platform/ui/ViewHost.h"

#include <set>

namespace tidewell {

namespace {

// The panel shows on every space and stays put. It is left out of window cycling, can accompany
// full-screen apps, cannot be moved and stays up when the app deactivates. With no system
// animation, the only fades are the controller's own.
const platform::PanelConfiguration takeoverPanel{
    .isOpaque = false,
    .hasClearBackground = true,
    .hasShadow = false,
    .level = platform::screenSaverWindowLevel,
    .collectionBehavior = platform::collection_behavior::canJoinAllSpaces | platform::collection_behavior::stationary |
                          platform::collection_behavior::ignoresCycle |
                          platform::collection_behavior::fullScreenAuxiliary,
    .isMovable = false,
    .hidesOnDeactivate = false,
    .animationBehavior = platform::WindowAnimationBehavior::none,
};

}  // namespace

// False when there is no session, the session is not in a break, it has no end time, or the end
// has been reached.
bool shouldShowBreakTakeover(const std::optional<FocusSession>& session, platform::Instant now) {
    return session && session->state == FocusSessionState::breakSession && session->periodEndTime &&
           !periodHasEnded(*session->periodEndTime, now);
}

std::shared_ptr<BreakTakeoverController> BreakTakeoverController::create(platform::MainActor& mainActor,
                                                                         platform::Clock& clock,
                                                                         std::shared_ptr<platform::ScreenSet> screens,
                                                                         SkipBreak onSkipBreak) {
    // Uses `new` rather than `make_shared`, because the constructor is private. A shared owner is
    // required, since `weak_from_this` is used later.
    return std::shared_ptr<BreakTakeoverController>(
        new BreakTakeoverController(mainActor, clock, std::move(screens), std::move(onSkipBreak)));
}

BreakTakeoverController::BreakTakeoverController(platform::MainActor& mainActor, platform::Clock& clock,
                                                 std::shared_ptr<platform::ScreenSet> screens, SkipBreak onSkipBreak)
    : mainActor_(mainActor),
      clock_(clock),
      screens_(std::move(screens)),
      onSkipBreak_(std::move(onSkipBreak)) {}

void BreakTakeoverController::present(const FocusSession& session) {
    // The keys of the attached screens are collected first, so panels can be matched against them
    // by key.
    std::set<std::string> attachedKeys;
    for (const auto& screen : screens_->screens()) attachedKeys.insert(platform::screenKey(screen));
    // A detached screen's panel is ordered out before its entry is erased, so it does not linger
    // on screen.
    std::erase_if(panels_, [&attachedKeys](auto& entry) {
        if (attachedKeys.contains(entry.first)) return false;
        entry.second.panel->orderOut();
        return true;
    });

    // Every panel compares against the session of the previous call, which is
    // replaced only once all of them are done.
    for (const auto& screen : screens_->screens()) {
        // Creates the panel the first time a screen's key is seen.
        CoveredScreen& covered = coveredScreen(screen);
        // A panel gets a new view when the session differs from the last one presented, or when it
        // has no content yet, as with a panel just created.
        if (presentedSession_ != session || !covered.panel->content()) showContent(*covered.panel, session);
        // The frame is set on every call, so a screen that moved or resized is still covered
        // exactly.
        covered.panel->setFrame(screen.frame);
        show(covered);
    }
    presentedSession_ = session;
}

void BreakTakeoverController::dismiss() {
    // Dismissing also ends a preview, so a later skip takes the real-break path again.
    isPreviewing = false;
    presentedSession_.reset();
    for (auto& [key, covered] : panels_) {
        // A panel already fading keeps its one fade and order-out.
        if (!covered.panel->isVisible() || covered.pendingOrderOut) continue;
        // Fades to zero over 0.25 seconds. The order-out below is scheduled for the same duration,
        // so it lands when the fade ends.
        covered.panel->animateAlphaValue(0, std::chrono::duration<double>(fadeOutDuration).count());
        covered.pendingOrderOut = MainActorTask::afterDelay(
            clock_, mainActor_, fadeOutDuration, [weakPanel = std::weak_ptr<platform::Panel>(covered.panel)] {
                if (const auto panel = weakPanel.lock()) panel->orderOut();
            });
    }
}

boost::asio::awaitable<bool> BreakTakeoverController::skipBreak() {
    // The coroutine takes a weak pointer so that it never keeps the controller alive across its
    // suspension.
    return skipBreak(weak_from_this());
}

boost::asio::awaitable<bool> BreakTakeoverController::skipBreak(std::weak_ptr<BreakTakeoverController> weakController) {
    auto controller = weakController.lock();
    // A controller that is already gone answers false, so the view re-enables its button.
    if (!controller) co_return false;
    if (controller->isPreviewing) {
        controller->dismiss();
        co_return true;
    }
    // The controller is not kept alive while the break is being ended.
    const SkipBreak operation = controller->onSkipBreak_;
    // The copied `operation` keeps the function alive once the strong pointer is dropped.
    controller.reset();
    co_return co_await operation();
}

std::shared_ptr<platform::Panel> BreakTakeoverController::panel(const std::string& screenKey) const {
    const auto found = panels_.find(screenKey);
    // Null when no panel covers that screen.
    return found == panels_.end() ? nullptr : found->second.panel;
}

BreakTakeoverController::CoveredScreen& BreakTakeoverController::coveredScreen(const platform::Screen& screen) {
    // `try_emplace` adds a default entry only when the key is absent, so each screen gets at most
    // one panel.
    auto [entry, isNew] = panels_.try_emplace(platform::screenKey(screen));
    // `makePanel` runs once per key, on its first insertion.
    if (isNew) entry->second.panel = screens_->makePanel(screen, takeoverPanel);
    return entry->second;
}

void BreakTakeoverController::showContent(platform::Panel& panel, const FocusSession& session) {
    // The skip action captures a weak pointer, so the hosted view never keeps the controller
    // alive.
    BreakTakeoverView view{
        .session = session,
        .onSkip = [weakController = weak_from_this()] { return skipBreak(weakController); },
        .mainActor = mainActor_,
    };
    // Each call builds a fresh host, so any state the previous view held is dropped with it.
    panel.setContent(platform::ui::ViewHost::create(std::move(view), mainActor_, clock_));
}

void BreakTakeoverController::show(CoveredScreen& covered) {
    platform::Panel& panel = *covered.panel;
    // A present during the fade-out keeps the panel up: its order-out would
    // otherwise hide it mid-break, and its opacity would stay at zero.
    if (covered.pendingOrderOut) {
        // Cancelling the pending order-out keeps the panel from vanishing when the old fade ends.
        covered.pendingOrderOut->cancel();
        covered.pendingOrderOut.reset();
        // A still-visible panel is at some partial opacity mid-fade, so it is restored to full. A
        // hidden one is handled below.
        if (panel.isVisible()) panel.setAlphaValue(1);
    }
    // A panel already on screen is not raised again, and the app is not activated again.
    if (panel.isVisible()) return;
    // The panel itself appears at full opacity at once; the view's own fade-in is what shows.
    panel.setAlphaValue(0);
    panel.orderFrontRegardless();
    screens_->activateIgnoringOtherApps();
    panel.setAlphaValue(1);
}

}  // namespace tidewell
