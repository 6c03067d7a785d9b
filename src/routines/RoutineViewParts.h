#pragma once

#include "design/TidewellTextStyle.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// Pieces the routine views share.

// A text in a design text style and colour.
platform::ui::View routineText(std::string text, TidewellTextStyle style, const platform::ui::Color& color);

// The small "On" / "Off" capsule: a 7-point dot and the word, padded on a capsule.
platform::ui::View routineStatusPill(platform::ui::View dot, platform::ui::View word);

}  // namespace tidewell
