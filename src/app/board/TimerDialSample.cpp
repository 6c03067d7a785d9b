/*
 * Draws one timer state as a 180-point compact dial with its title caption centred 8 points below
 * it. The dial takes the sample's time, detail, tone and value as they are, with no foreground
 * colour override.
 */
#include "app/board/TimerDialSample.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellTimerDial.h"
#include "platform/ui/Stack.h"

namespace tidewell::app {

using namespace platform::ui;

View TimerDialSample::body() const {
    return VStack({TidewellTimerDial{.time = time,
                                     .detail = detail,
                                     .tone = tone,
                                     .value = value,
                                     .size = 180,
                                     .compact = true,
                                     .foregroundColor = std::nullopt},
                   tidewellStyledText(title, TidewellTextStyle::caption, tidewellMutedForeground())},
                  HorizontalAlignment::center, 8);
}

}  // namespace tidewell::app
