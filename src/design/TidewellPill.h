#pragma once

#include "design/TidewellPillTone.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// A capsule label: a symbol before one line of words, coloured by its tone.
struct TidewellPill {
    std::string label;
    std::string systemImage;
    TidewellPillTone tone = TidewellPillTone::neutral;

    platform::ui::View body() const;
};

}  // namespace tidewell
