#pragma once

#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

namespace tidewell {

// An indeterminate loading bar: a primary highlight sweeping over a muted
// track, over and over, from the moment the bar is shown.
struct TidewellLoadingBar {
    // Where the highlight stands before the bar is first shown.
    static constexpr double initialOffset = -90;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
