#pragma once

#include "blocking/records/FocusSession.h"
#include "platform/foundation/Instant.h"
#include "platform/ui/View.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace tidewell {

namespace platform {
class MainActor;
}

// The full-screen content of a break takeover panel: a cup, the title, a dial
// with the time left in the break, and a button that ends the break. The whole
// content fades in over 5 seconds when first shown and updates every second.
struct BreakTakeoverView {
    static constexpr std::string_view title = "It’s time for a break.";
    static constexpr std::string_view skipTitle = "Skip break";
    static constexpr std::string_view skippingTitle = "Skipping break…";
    static constexpr std::string_view skipHint = "Ends this break and returns Tidewell to its idle state.";
    static constexpr std::string_view dialDetail = "Break remaining";
    static constexpr double fadeInSeconds = 5;

    FocusSession session;
    // Ends the break; true when it was ended.
    std::function<boost::asio::awaitable<bool>()> onSkip;
    // Where a press of the skip button runs its task.
    platform::MainActor& mainActor;

    // The whole seconds left, floored and never below zero, as "m:ss"; "0:00" without an end.
    std::string remainingTimeText(platform::Instant now) const;
    // How far the break has run, in percent, held to 0...100; 0 without a start
    // and an end, or when the end does not follow the start.
    double progressPercent(platform::Instant now) const;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
