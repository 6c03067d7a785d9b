#pragma once

#include "design/TidewellCard.h"
#include "design/TidewellColors.h"
#include "design/TidewellFonts.h"
#include "design/TidewellLoadingOverlay.h"
#include "design/TidewellTextStyle.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// View operations of the design system, applied with `View::modifier`; the
// card and the loading overlay are declared with their views.

// The style's font with a tracking of 0. A font set closer to a text wins over it.
platform::ui::ViewModifier tidewellText(TidewellTextStyle style);
// A text in the style's font and the given colour: the look of most labels.
platform::ui::View tidewellStyledText(std::string text, TidewellTextStyle style, const platform::ui::Color& color);
// The filled primary look for every button inside, unless one sets its own style.
platform::ui::ViewModifier tidewellPrimaryButton();
// The primary look for a button at work, which refuses presses while it shows
// what is under way: still drawn filled, since the user reads it, not greyed
// out as an inactive one.
platform::ui::ViewModifier tidewellBusyPrimaryButton();
// The outlined secondary look for every button inside.
platform::ui::ViewModifier tidewellSecondaryButton();
// The filled look in the destructive colour for every button inside.
platform::ui::ViewModifier tidewellDestructiveButton();
// A plain 32-point circular button whose whole disc takes clicks.
platform::ui::ViewModifier tidewellIconButton(platform::ui::Color foreground);
// A window's accent: every focus ring inside is drawn in the theme's ring colour,
// which stands out on the background and on the cards in both appearances.
platform::ui::ViewModifier tidewellWindowAccent();

}  // namespace tidewell
