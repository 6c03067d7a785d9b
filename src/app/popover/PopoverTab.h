/*
 * The popover's three tabs, their order in allPopoverTabs, and the names rawValue gives them.
 */
#pragma once

#include <array>
#include <string_view>

namespace tidewell::app {

enum class PopoverTab { focus, routines, settings };

inline constexpr std::array<PopoverTab, 3> allPopoverTabs{PopoverTab::focus, PopoverTab::routines,
                                                          PopoverTab::settings};

// "Focus", "Routines", "Settings".
constexpr std::string_view rawValue(PopoverTab tab) {
    switch (tab) {
        case PopoverTab::focus:
            return "Focus";
        case PopoverTab::routines:
            return "Routines";
        case PopoverTab::settings:
            return "Settings";
    }
    // Reached only for a value outside the three enumerators, which yields an empty view.
    return {};
}

}  // namespace tidewell::app
