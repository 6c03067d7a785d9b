#pragma once

#include "platform/ui/Color.h"

#include <string>

namespace tidewell {

// The colours of a routine's card, chosen by the routine's title.
struct TidewellRoutineCardTheme {
    platform::ui::Color surface;
    platform::ui::Color foreground;
    platform::ui::Color mutedForeground;
    platform::ui::Color statusBackground;
    platform::ui::Color pillBackground;
    platform::ui::Color buttonBackground;
    platform::ui::Color border;
    // The dot that marks a running routine on its status pill: the success
    // colour, or the card's own ink on a fill the success colour does not
    // stand out from.
    platform::ui::Color statusDot;

    // Four titles have themes of their own, compared whole and case-sensitively;
    // every other title gets the default theme.
    static TidewellRoutineCardTheme forRoutineTitle(const std::string& title);
};

}  // namespace tidewell
