#pragma once

#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// The waiting card of the focus screens, read as one element: its title, then its message.
struct TidewellFocusLoadingCard {
    std::string title;
    std::string message;

    platform::ui::View body() const;
};

}  // namespace tidewell
