#pragma once

#include "app/common/TidewellCommandCenter.h"
#include "platform/ui/BuildContext.h"

#include <cstdint>
#include <memory>

namespace tidewell::app {

// The command center's three facts, as a view shows them.
struct CommandCenterFacts {
    bool isSignedIn = false;
    bool isBlockingActive = false;
    std::int64_t selectedAppCount = 0;

    static CommandCenterFacts of(const TidewellCommandCenter& center) {
        return {*center.isSignedIn, *center.isBlockingActive, *center.selectedAppCount};
    }
    bool operator==(const CommandCenterFacts&) const = default;
};

// Renders the view again when one of `center`'s facts changes, for as long as
// the view stays shown. Every refresh writes all three, and each write
// notifies, so a view observing the object itself would be built again every
// second with nothing new to show.
void observeCommandCenterFacts(platform::ui::BuildContext& context,
                               const std::shared_ptr<TidewellCommandCenter>& center);

}  // namespace tidewell::app
