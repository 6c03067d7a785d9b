#pragma once

#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace tidewell {

// A card's title row: an optional symbol badge, the title over an optional
// subtitle, and trailing actions, all aligned to the top.
struct TidewellCardHeader {
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> systemImage;
    platform::ui::View actions;

    platform::ui::View body() const;
};

}  // namespace tidewell
