#pragma once

#include "design/TidewellPillTone.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace tidewell {

// A message card with a tone-coloured symbol badge: the title on one line and,
// when the message holds more than blanks, the message as given under it.
struct TidewellFeedbackView {
    std::string title;
    std::optional<std::string> message;
    TidewellPillTone tone = TidewellPillTone::neutral;
    std::string systemImage;

    platform::ui::View body() const;
};

}  // namespace tidewell
