/*
 * Draws the loading glyph as three stacked circles, a pale halo, a solid dot and a thin ring, and
 * animates only the halo, driven by a state flag that turns on when the glyph appears.
 */
#include "design/TidewellLoadingGlyph.h"

#include "design/TidewellColors.h"
#include "platform/ui/Stack.h"

namespace tidewell {

using namespace platform::ui;

View TidewellLoadingGlyph::body(BuildContext& context) const {
    // The flag starts false, so the first frame shows the resting halo; setting it to true on
    // appear gives the repeating animation a change to run from.
    const State<bool> isBreathing = context.state(StateKey<bool>{"isBreathing"}, false);
    const bool breathing = *isBreathing;
    // The halo moves between scale 0.94 at opacity 0.72 and scale 1.08 at full opacity.
    return ZStack({Circle()
                       .fill(tidewellPrimaryText().opacity(0.1))
                       .frame(Frame::fixed(34, 34))
                       .scaleEffect(breathing ? 1.08 : 0.94)
                       .opacity(breathing ? 1.0 : 0.72)
                       .animation(Animation::easeInOut(1.2).repeatForever(true), breathing ? "breathing" : "resting"),
                   Circle().fill(tidewellPrimaryText()).frame(Frame::fixed(9, 9)),
                   Circle().stroke(tidewellPrimaryText().opacity(0.24), {1}).frame(Frame::fixed(34, 34))})
        .onAppear([isBreathing] { isBreathing.set(true); });
}

}  // namespace tidewell
