#pragma once

#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// The placeholder of an empty list: a title over a message on a muted panel.
struct TidewellEmptyState {
    std::string title;
    std::string message;

    platform::ui::View body() const;
};

}  // namespace tidewell
