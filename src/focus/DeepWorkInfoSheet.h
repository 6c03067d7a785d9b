#pragma once

#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

namespace tidewell {

// A fixed explanation of Deep Work, presented as a sheet; "Done" closes it
// through the environment's dismiss action.
struct DeepWorkInfoSheet {
    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
