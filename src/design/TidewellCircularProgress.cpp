/*
 * Draws a progress ring from a faint full-circle track and, stacked over it, the same circle
 * trimmed to the fraction that `tidewellProgressFraction` derives from `value`. It strokes the arc
 * in the tone's colour and labels it for accessibility with the tone's name and whole percent.
 */
#include "design/TidewellCircularProgress.h"

#include "design/TidewellColors.h"
#include "platform/ui/Stack.h"

#include <string>

namespace tidewell {

using namespace platform::ui;

View TidewellCircularProgress::body() const {
    const double fraction = tidewellProgressFraction(value);
    const TidewellTimerDialToneStyle colors = style(tone);
    // Inset by half the stroke, so the stroke lies wholly inside the square.
    const Shape ring = Circle().inset(strokeWidth / 2);
    // Round caps, shared by the track and the arc, so both have the same width.
    const StrokeStyle stroke{strokeWidth, LineCap::round};
    // Only the arc is rotated by -90 degrees; its animation is keyed to the fraction as text, and
    // the track, a closed circle, needs no turn.
    return ZStack({ring.stroke(tidewellMutedForeground().opacity(0.14), stroke),
                   ring.trim(0, fraction)
                       .stroke(colors.arc, stroke)
                       .rotationEffect(-90)
                       .animation(Animation::easeOut(0.3), std::to_string(fraction))})
        .frame(Frame::fixed(size, size))
        .accessibilityLabel(std::string(colors.accessibilityName) + " progress")
        .accessibilityProgress(tidewellWholePercent(value), std::to_string(tidewellWholePercent(value)) + " percent");
}

}  // namespace tidewell
