#pragma once

#include "platform/ui/AlertStyle.h"

#include <memory>

namespace tidewell {

// Alerts as the design system draws them: a card with the title, the message
// and the choices in the button looks, the cancelling one outlined and a
// destructive one in red.
std::shared_ptr<const platform::ui::AlertStyle> tidewellAlertStyle();

}  // namespace tidewell
