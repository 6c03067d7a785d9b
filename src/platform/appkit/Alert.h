#pragma once

#include <cstddef>
#include <optional>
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
    // The button Escape presses (a lone button needs none), and one whose choice gives something up.
    std::optional<std::size_t> cancelButton = std::nullopt;
    std::optional<std::size_t> destructiveButton = std::nullopt;

    bool operator==(const Alert&) const = default;
};

}  // namespace tidewell::platform
