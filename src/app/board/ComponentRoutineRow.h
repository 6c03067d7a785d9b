#pragma once

#include "platform/ui/View.h"

#include <string>

namespace tidewell::app {

// A routine's card drawn from plain texts, in the theme its title picks: the
// on/off pill and an edit badge over the title, the schedule and a summary.
// Nothing on it can be pressed.
struct ComponentRoutineRow {
    std::string title;
    std::string detail;
    std::string summary;
    bool isActive = false;

    platform::ui::View body() const;
};

}  // namespace tidewell::app
