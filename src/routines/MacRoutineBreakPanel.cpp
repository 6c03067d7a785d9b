/*
 * Builds the routine-break card for one panel state at the instant now. An eligible state offers a
 * break, and an active break shows a minutes-and-seconds countdown with a bar. A cooldown shows
 * the whole minutes left, Deep Work shows a notice, and the hidden state shows nothing. A single
 * visitor maps each state to a list of views, and an error card is added below any non-empty list.
 * The offer passes the routine titles to onTakeBreak and ending a break calls onEndBreak; the card
 * keeps no state and reads no clock of its own.
 */
#include "routines/MacRoutineBreakPanel.h"

#include "design/TidewellCardHeader.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFeedbackView.h"
#include "design/TidewellPill.h"
#include "focus/FocusPeriodTiming.h"
#include "platform/foundation/LocalizedListFormat.h"
#include "platform/foundation/Overloaded.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tidewell {

using namespace platform::ui;
using PanelState = MacRoutineBreakPanelState;

namespace {

// Whole seconds from now until `end`, rounded up and never below zero. The
// break's times come from the user-defaults file and may be anything a double
// holds, so the count saturates instead of overflowing.
std::int64_t secondsUntil(platform::Instant end, platform::Instant now) {
    const std::chrono::duration<double> interval = end - now;
    const std::int64_t floored = flooredWholeSeconds(interval);
    if (floored < 0) return 0;
    // Adding one to the largest value would overflow, so it is returned as it is.
    if (floored == std::numeric_limits<std::int64_t>::max()) return floored;
    // Floors first, then adds one when the floored count still falls short of the interval. For
    // example, 61.2 seconds floors to 61, which is below 61.2, so the result is 62. Exactly 60.0
    // stays 60, and -3.5 floors to -4 and returns 0.
    return std::chrono::duration<double>(static_cast<double>(floored)) < interval ? floored + 1 : floored;
}

// A share for a bar: 0 to 1, and empty where the times made no number.
double barFraction(double value) {
    // A NaN share draws as an empty bar; any other value is pinned to the range 0 to 1.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

// Pads a single digit for the clock text, so 5 becomes "05" and 42 stays "42". Values of 100 or
// more keep all their digits.
std::string twoDigits(std::int64_t value) {
    // Appended rather than "0" + text, which GCC 12's optimiser mistakes for an overlapping copy.
    std::string text(value < 10 ? "0" : "");
    text += std::to_string(value);
    return text;
}

View header(std::string title, std::string subtitle, std::optional<std::string> systemImage = std::nullopt,
            View actions = {}) {
    return TidewellCardHeader{.title = std::move(title),
                              .subtitle = std::move(subtitle),
                              .systemImage = std::move(systemImage),
                              .actions = std::move(actions)};
}

// Captures the names by value, so the button hands over the titles from the build that made it.
View takeBreakButton(const std::vector<std::string>& names,
                     const std::function<void(const std::vector<std::string>&)>& onTakeBreak) {
    return Button("Take a 10-minute break", [names, onTakeBreak] { onTakeBreak(names); })
        .modifier(tidewellPrimaryButton());
}

}  // namespace

View MacRoutineBreakPanel::body(BuildContext& context) const {
    // Joins names the way the environment's locale writes a list.
    const auto listOf = [&](const std::vector<std::string>& names) {
        return platform::LocalizedListFormat(context.environment().locale).format(names);
    };

    std::vector<View> items = std::visit(
        platform::Overloaded{
            [&](const PanelState::Eligible& eligible) -> std::vector<View> {
                const auto& names = eligible.routineTitles;
                // One routine is named in the title. Several are counted in the title and listed
                // in the subtitle.
                if (names.size() == 1)
                    return {header(names.front() + " is active", "Pause its blocking on this Mac for 10 minutes."),
                            takeBreakButton(names, onTakeBreak)};
                return {header(std::to_string(names.size()) + " routines are active",
                               "Pause " + listOf(names) + " blocking on this Mac for 10 minutes."),
                        takeBreakButton(names, onTakeBreak)};
            },
            [&](const PanelState::Active& active) -> std::vector<View> {
                const MacRoutineBreak& routineBreak = active.routineBreak;
                const platform::Instant endsAt = platform::instantFromEpochMilliseconds(routineBreak.endsAtEpochMs);
                const platform::Instant startedAt =
                    platform::instantFromEpochMilliseconds(routineBreak.startedAtEpochMs);
                // The bar shows the share still left of the whole break: a 600-second break with
                // 150 seconds left puts it at 0.25. The max with 1 keeps a zero or negative length
                // from dividing by zero.
                const std::int64_t remaining = secondsUntil(endsAt, now);
                const double total = std::chrono::duration<double>(endsAt - startedAt).count();
                const double progress = barFraction(static_cast<double>(remaining) / std::max(total, 1.0));
                // Uses a singular verb for one name and a plural one for a locale-joined list.
                const std::string subtitle = routineBreak.routineNames.size() == 1
                                                 ? routineBreak.routineNames.front() + " resumes automatically."
                                                 : listOf(routineBreak.routineNames) + " resume automatically.";
                return {
                    header("Break active on this Mac", subtitle, "cup.and.saucer.fill",
                           TidewellPill{.label = "Active",
                                        .systemImage = "checkmark.circle.fill",
                                        .tone = TidewellPillTone::active}),
                    VStack(
                        {Text(twoDigits(remaining / 60) + ":" + twoDigits(remaining % 60) + " remaining")
                             .font(tidewellMonoSized(20, FontWeight::semibold))
                             .foregroundColor(tidewellSuccess())
                             .monospacedDigit()
                             .accessibilityLabel(std::to_string(remaining) + " seconds remaining in routine break"),
                         ProgressView(progress, 1).tint(tidewellSuccess()).accessibilityLabel("Routine break progress"),
                         Button("End break now", onEndBreak).modifier(tidewellSecondaryButton())},
                        HorizontalAlignment::leading, 12),
                };
            },
            [&](const PanelState::Cooldown& cooldown) -> std::vector<View> {
                const std::int64_t seconds = secondsUntil(cooldown.nextEligibleAt, now);
                // Rounds up to whole minutes and never goes below 1: 61 seconds shows 2 min, 120
                // shows 2 and 0 still shows 1.
                const std::int64_t minutes = std::max<std::int64_t>(seconds / 60 + (seconds % 60 != 0), 1);
                // The cooldown bar divides the seconds left by a fixed hour, so 1800 seconds fills
                // half of it and a longer wait pins it full.
                return {
                    header("Next break available in", "You can take one break every 60 minutes."),
                    VStack({Text(std::to_string(minutes) + " min")
                                .font(tidewellMonoSized(20, FontWeight::semibold))
                                .foregroundColor(tidewellForeground())
                                .accessibilityLabel(std::to_string(minutes) + " minutes until the next routine break"),
                            ProgressView(barFraction(static_cast<double>(seconds) / 3600), 1)
                                .tint(tidewellPrimaryText())
                                .accessibilityLabel("Time until the next routine break")},
                           HorizontalAlignment::leading, 12),
                };
            },
            [&](const PanelState::UnavailableDuringDeepWork&) -> std::vector<View> {
                // Deep Work gets a header only, with no action to take.
                return {
                    header("Deep Work is active", "Routine breaks are unavailable until this Deep Work period ends.")};
            },
            [](const PanelState::Hidden&) -> std::vector<View> { return {}; },
        },
        state.state);
    // Only the hidden state yields no items, and then neither the card nor any error is drawn.
    if (items.empty()) return {};

    // The error goes below whichever state is shown, the Deep Work notice included.
    if (errorMessage)
        items.push_back(TidewellFeedbackView{.title = "Routine break unavailable",
                                             .message = errorMessage,
                                             .tone = TidewellPillTone::destructive,
                                             .systemImage = "exclamationmark.triangle.fill"});
    return VStack(std::move(items), HorizontalAlignment::leading, 12);
}

}  // namespace tidewell
