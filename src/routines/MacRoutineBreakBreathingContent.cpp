/*
 * Draws one frame of the breathing pause from the elapsed seconds alone. A phase word is picked by
 * fixed thresholds, and a ring fills in proportion to pauseSeconds. While the pause runs, a
 * whole-second countdown shows under the word. An optional error card sits above Cancel and a
 * start button that stays disabled until elapsed reaches pauseSeconds. Nothing here keeps time:
 * the caller builds the content again with a new elapsed value for each frame.
 */
#include "routines/MacRoutineBreakBreathingContent.h"

#include "design/TidewellCircularProgress.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFeedbackView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "routines/RoutineViewParts.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

using namespace platform::ui;

namespace {

// Picks the word from the elapsed seconds: below 4 is the in-breath, 4 up to pauseSeconds (10) the
// out-breath, and from 10 on the pause is over. For example, 3.9 gives "Breathe in", 4.0 gives
// "Breathe out" and 10.0 gives "Ready".
std::string phaseWord(double elapsed) {
    if (elapsed < 4) return "Breathe in";
    if (elapsed < MacRoutineBreakBreathingContent::pauseSeconds) return "Breathe out";
    return "Ready";
}

}  // namespace

View MacRoutineBreakBreathingContent::body() const {
    const double elapsed = state.elapsedSeconds;
    // Uses the same threshold as phaseWord's last case, so the word turns to "Ready" exactly when
    // the countdown disappears and the start button becomes enabled.
    const bool isReady = elapsed >= pauseSeconds;

    std::vector<View> ringTexts{
        tidewellStyledText(phaseWord(elapsed), TidewellTextStyle::cardTitle, tidewellSuccess())};
    if (!isReady) {
        // Rounds up, so the count reads 10s at 0 elapsed and still 1s at 9.2 elapsed. It never
        // shows 0s, because at 10 isReady hides it.
        const auto secondsLeft = static_cast<int>(std::max(0.0, std::ceil(pauseSeconds - elapsed)));
        ringTexts.push_back(Text(std::to_string(secondsLeft) + "s")
                                .font(tidewellMonoSized(24, FontWeight::semibold))
                                .foregroundColor(tidewellForeground())
                                .monospacedDigit());
    }

    // The heading block and the ring always come first. The ring's value is elapsed as a
    // percentage of pauseSeconds, so 2.5 seconds gives 25.
    std::vector<View> items{
        VStack({tidewellStyledText("Take a breath first", TidewellTextStyle::sectionTitle, tidewellForeground())
                    .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                tidewellStyledText("Your routine stays active until the 10-second pause is complete.",
                                   TidewellTextStyle::caption, tidewellMutedForeground())
                    .multilineTextAlignment(TextAlignment::center)},
               HorizontalAlignment::center, 8),
        ZStack({TidewellCircularProgress{.value = elapsed / pauseSeconds * 100,
                                         .tone = TidewellTimerDialTone::breakSession,
                                         .size = 176,
                                         .strokeWidth = 10},
                VStack(std::move(ringTexts), HorizontalAlignment::center, 6)}),
    };
    // The error card goes between the ring and the buttons, and only when a message was passed in.
    if (errorMessage)
        items.push_back(TidewellFeedbackView{.title = "Break not started",
                                             .message = errorMessage,
                                             .tone = TidewellPillTone::destructive,
                                             .systemImage = "exclamationmark.triangle.fill"});
    // Cancel is always enabled. The start button is enabled only once isReady, so a press before
    // ten seconds is refused.
    items.push_back(HStack(
        {Button("Cancel", onCancel).modifier(tidewellSecondaryButton()),
         Button("Still want to take a break?", onStartBreak).modifier(tidewellPrimaryButton()).disabled(!isReady)},
        VerticalAlignment::center, 12));

    // Takes all the room offered and groups the stack as one container element whose children stay
    // reachable by accessibility.
    return VStack(std::move(items), HorizontalAlignment::center, 20)
        .padding(20)
        .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity))
        .accessibilityElement(AccessibilityChildBehavior::contain);
}

}  // namespace tidewell
