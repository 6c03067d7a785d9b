#pragma once

#include "design/TidewellTextStyle.h"
#include "platform/ui/View.h"

#include <string_view>

namespace tidewell::app {

// One text style on the component board: its name drawn in the style, the
// font it resolves to, and a short sample at the far end.
struct TypographySampleRow {
    TidewellTextStyle style;

    // "Focus" for tabs, "25:00" for the timer, "Start" for buttons, else "Tidewell".
    static std::string_view sampleText(TidewellTextStyle style);

    platform::ui::View body() const;
};

}  // namespace tidewell::app
