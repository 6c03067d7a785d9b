#pragma once

#include "platform/ui/View.h"

#include <string>
#include <vector>

namespace tidewell {

// The waiting card: a breathing glyph beside the title and message, a loading
// bar, and a row of chips naming what is being loaded, each chip known by its text.
struct TidewellLoadingStatusCard {
    std::string title;
    std::string message;
    std::vector<std::string> chips;

    platform::ui::View body() const;
};

}  // namespace tidewell
