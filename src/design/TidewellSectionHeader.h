#pragma once

#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace tidewell {

// A section's title over an optional subtitle, filling the width it is offered.
struct TidewellSectionHeader {
    std::string title;
    std::optional<std::string> subtitle;

    platform::ui::View body() const;
};

}  // namespace tidewell
