#pragma once

#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform::ui {

// What an alert shows: its title, its message (may be empty) and its choices,
// whose actions already close the alert first. The message's view carries
// `messageIdentifier`, by which the alert is described to assistive technology.
struct AlertStyleConfiguration {
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons;
    std::string messageIdentifier;
};

// Draws every alert presented inside the view it is set on. Where none is
// set, an alert is drawn in the platform's plain look.
class AlertStyle {
public:
    virtual ~AlertStyle() = default;
    virtual View makeBody(const AlertStyleConfiguration& configuration, const EnvironmentValues& environment) const = 0;
};

}  // namespace tidewell::platform::ui
