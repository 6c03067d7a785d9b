#pragma once

#include "design/TidewellColorRole.h"
#include "platform/ui/Color.h"

namespace tidewell {

// The role's colour: it resolves to the role's light or dark value, whichever
// the appearance it is drawn in calls for. Each call makes a new colour.
platform::ui::Color tidewellColor(TidewellColorRole role);

// The shared colours of the common roles, each made once on first use.
const platform::ui::Color& tidewellBackground();
const platform::ui::Color& tidewellForeground();
// Named apart from the card modifier `tidewellCard()`, which C++ cannot overload on its result.
const platform::ui::Color& tidewellCardColor();
const platform::ui::Color& tidewellPopover();
const platform::ui::Color& tidewellPrimary();
const platform::ui::Color& tidewellPrimaryForeground();
const platform::ui::Color& tidewellSecondary();
const platform::ui::Color& tidewellSecondaryForeground();
const platform::ui::Color& tidewellMuted();
const platform::ui::Color& tidewellMutedForeground();
const platform::ui::Color& tidewellAccent();
const platform::ui::Color& tidewellDestructive();
const platform::ui::Color& tidewellWarning();
const platform::ui::Color& tidewellSuccess();
const platform::ui::Color& tidewellSuccessForeground();
const platform::ui::Color& tidewellChart3();
const platform::ui::Color& tidewellChart4();
const platform::ui::Color& tidewellChart5();
const platform::ui::Color& tidewellBorder();

// The warning tone's text colour: a dark amber in light, a light one in dark.
const platform::ui::Color& tidewellWarningText();
// The primary purple for text, symbols and lines drawn on the background: the
// primary itself in light, a lighter tone in dark, where the primary is a fill
// deep enough to carry white labels.
const platform::ui::Color& tidewellPrimaryText();
// A filled symbol in the primary tone whose mark is knocked out in white, as the seal's check: the mark and the
// symbol both stand out (3:1) in either appearance.
const platform::ui::Color& tidewellPrimarySymbol();

}  // namespace tidewell
