#pragma once

#include "design/TidewellTextStyle.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// Pieces the routine views share.

// The small "On" / "Off" capsule: a 7-point dot and the word, padded on a capsule.
platform::ui::View routineStatusPill(platform::ui::View dot, platform::ui::View word);

}  // namespace tidewell
