#pragma once

#include "platform/ui/View.h"

namespace tidewell {

// Puts the view on the card surface: padded, on a rounded card fill with a
// soft double shadow, under a hairline border.
platform::ui::ViewModifier tidewellCard();

// A view on the card surface.
struct TidewellCard {
    platform::ui::View content;

    platform::ui::View body() const { return content.modifier(tidewellCard()); }
};

}  // namespace tidewell
