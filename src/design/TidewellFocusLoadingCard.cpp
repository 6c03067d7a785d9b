/*
 * Wraps the shared loading status card for the focus screens with fixed Timer, Routines and Apps
 * chips, stretched to the full offered width and leading-aligned.
 */
#include "design/TidewellFocusLoadingCard.h"

#include "design/TidewellLoadingStatusCard.h"

namespace tidewell {

using namespace platform::ui;

View TidewellFocusLoadingCard::body() const {
    // Combining the children under one label and value makes a screen reader say the title, then
    // the message, once for the whole card.
    return View(TidewellLoadingStatusCard{title, message, {"Timer", "Routines", "Apps"}})
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
        .accessibilityElement(AccessibilityChildBehavior::combine)
        .accessibilityLabel(title)
        .accessibilityValue(message);
}

}  // namespace tidewell
