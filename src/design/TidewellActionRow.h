#pragma once

#include "platform/ui/View.h"

namespace tidewell {

// A bordered row: leading content, then the trailing actions at the far end.
struct TidewellActionRow {
    platform::ui::View leading;
    platform::ui::View trailing;

    platform::ui::View body() const;
};

}  // namespace tidewell
