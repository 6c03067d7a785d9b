#pragma once

#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/View.h"

#include <memory>

namespace tidewell::platform::ui {

struct ButtonStyleConfiguration {
    View label;
    bool isPressed = false;
};

// Draws every button inside the view it is set on, unless a style set closer
// to the button replaces it. The enabled state comes from the environment.
class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    virtual View makeBody(const ButtonStyleConfiguration& configuration,
                          const EnvironmentValues& environment) const = 0;
};

// No bezel and no press highlight: the label as it is.
std::shared_ptr<const ButtonStyle> plainButtonStyle();
// The platform's push button, used where no style is set.
std::shared_ptr<const ButtonStyle> automaticButtonStyle();

}  // namespace tidewell::platform::ui
