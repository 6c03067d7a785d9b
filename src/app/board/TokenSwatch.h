#pragma once

#include "design/TidewellColorRole.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

namespace tidewell::app {

// One colour role on the component board: its colour beside its CSS name and
// the web theme's source text for the appearance it is drawn in.
struct TokenSwatch {
    TidewellColorRole role;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
