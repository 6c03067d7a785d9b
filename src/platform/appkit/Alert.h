#pragma once

#include <string>
#include <vector>

namespace tidewell::platform {

// A message for the user with its buttons, as the desktop's alert shows it.
struct Alert {
    enum class Style { informational, warning, critical };

    Style style = Style::informational;
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttonTitles;

    bool operator==(const Alert&) const = default;
};

}  // namespace tidewell::platform
