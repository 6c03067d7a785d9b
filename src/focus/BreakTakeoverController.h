#pragma once

#include "blocking/records/FocusSession.h"
#include "focus/MainActorTask.h"
#include "platform/foundation/Instant.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tidewell {

namespace platform {
class Clock;
class MainActor;
class Panel;
class ScreenSet;
struct Screen;
}  // namespace platform

// Whether a break is running: the session is in a break whose end is set and later than `now`.
bool shouldShowBreakTakeover(const std::optional<FocusSession>& session, platform::Instant now);

// Covers every attached screen with a panel counting down the break it is
// given, fades the panels out when dismissed, and answers their skip button.
// It never reads the clock or the stores itself: its owner drives it.
class BreakTakeoverController final : public std::enable_shared_from_this<BreakTakeoverController> {
public:
    using SkipBreak = std::function<boost::asio::awaitable<bool>()>;

    static constexpr std::chrono::milliseconds fadeOutDuration{250};

    // `onSkipBreak` ends a real break and answers whether it did. The main
    // actor, clock and screen set must outlive the controller.
    static std::shared_ptr<BreakTakeoverController> create(platform::MainActor& mainActor, platform::Clock& clock,
                                                           std::shared_ptr<platform::ScreenSet> screens,
                                                           SkipBreak onSkipBreak);

    BreakTakeoverController(const BreakTakeoverController&) = delete;
    BreakTakeoverController& operator=(const BreakTakeoverController&) = delete;

    // Shows `session` on every attached screen. Panels already showing an equal
    // session keep their view; a different session gives every panel a new one.
    void present(const FocusSession& session);
    // Ends any preview, forgets the session, and fades out the visible panels.
    void dismiss();
    // The skip button's action: a preview is only dismissed; a real break is
    // ended through `onSkipBreak`, whose answer this returns. Panels stay up
    // either way until the owner dismisses them.
    boost::asio::awaitable<bool> skipBreak();

    const std::optional<FocusSession>& presentedSession() const { return presentedSession_; }
    // The panel covering the screen with that key, if any.
    std::shared_ptr<platform::Panel> panel(const std::string& screenKey) const;
    std::size_t panelCount() const { return panels_.size(); }

    // Set by the owner while it shows a preview, which it then leaves alone;
    // `dismiss` clears it.
    bool isPreviewing = false;

private:
    BreakTakeoverController(platform::MainActor& mainActor, platform::Clock& clock,
                            std::shared_ptr<platform::ScreenSet> screens, SkipBreak onSkipBreak);

    struct CoveredScreen {
        std::shared_ptr<platform::Panel> panel;
        // The fade-out's order-out, while one is pending.
        std::optional<MainActorTask> pendingOrderOut;
    };

    CoveredScreen& coveredScreen(const platform::Screen& screen);
    void showContent(platform::Panel& panel, const FocusSession& session);
    void show(CoveredScreen& covered);
    static boost::asio::awaitable<bool> skipBreak(std::weak_ptr<BreakTakeoverController> weakController);

    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::shared_ptr<platform::ScreenSet> screens_;
    SkipBreak onSkipBreak_;
    std::map<std::string, CoveredScreen> panels_;
    std::optional<FocusSession> presentedSession_;
};

}  // namespace tidewell
