#pragma once

#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

namespace tidewell {

// A primary dot in a ring, with a halo that breathes in and out for as long
// as the glyph is shown.
struct TidewellLoadingGlyph {
    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
