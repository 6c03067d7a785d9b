/*
 * Turns the focus session into the status item's look, either the idle icon or the timer text, and
 * sets it only when the computed display differs from the last one. show derives the display at a
 * tick-aligned instant and compares it with lastDisplay_. It then picks the idle or the timer
 * drawing by which alternative the display's variant holds.
 */
#include "app/shell/StatusItemPresenter.h"

#include "platform/async/MainActorAssertion.h"
#include "platform/foundation/Overloaded.h"

namespace tidewell::app {

void StatusItemPresenter::show(const std::optional<FocusSession>& session, platform::Instant now) {
    platform::assertOnMainActor();
    const MenuBarTimerDisplay display = MenuBarTimerDisplay::make(session, displayInstant(now));
    // lastDisplay_ is updated even when the item has no button, so a buttonless item is not asked
    // again for the same display.
    if (display == lastDisplay_) return;
    lastDisplay_ = display;
    std::visit(platform::Overloaded{
                   [&](const MenuBarTimerDisplay::Timer& timer) { showTimerStatusItem(timer.text, timer.phase); },
                   [&](const MenuBarTimerDisplay::Fallback&) { showIdleStatusItem(); },
               },
               display.display);
}

platform::Instant StatusItemPresenter::displayInstant(platform::Instant now) const {
    // Example with a 1 s interval: a tick at 10.0 s and now at 10.4 s gives 10.0 s. A now of 11.2
    // s, or a now earlier than the tick, gives now itself.
    if (lastTick_ && *lastTick_ <= now && now - *lastTick_ < tickInterval_) return *lastTick_;
    return now;
}

void StatusItemPresenter::showIdleStatusItem() {
    if (!statusItem_->hasButton()) return;
    statusItem_->setAppearance(StatusItemAppearance{
        .image =
            StatusItemImage{
                .assetName = "MenuBarIcon", .fallbackSymbol = "brain", .accessibilityDescription = "Tidewell"},
        .title = std::nullopt,
        .toolTip = "Tidewell",
    });
}

void StatusItemPresenter::showTimerStatusItem(const std::string& text, MenuBarTimerDisplay::Phase phase) {
    if (!statusItem_->hasButton()) return;
    const bool isBreak = phase == MenuBarTimerDisplay::Phase::breakSession;
    statusItem_->setAppearance(StatusItemAppearance{
        .image = std::nullopt,
        .title = StatusItemTitle{text, isBreak ? StatusItemTitleColor::systemGreen : StatusItemTitleColor::label},
        .toolTip = isBreak ? "Tidewell break" : "Tidewell focus",
    });
}

}  // namespace tidewell::app
