#pragma once

#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/View.h"

#include <memory>

namespace tidewell::platform::ui {

struct ButtonStyleConfiguration {
    View label;
    bool isPressed = false;
};

// How much of itself a disabled control shows, in every look that dims one.
inline constexpr double disabledControlOpacity = 0.5;

// Draws every button inside the view it is set on, unless a style set closer
// to the button replaces it. The enabled state comes from the environment.
class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;
    virtual View makeBody(const ButtonStyleConfiguration& configuration,
                          const EnvironmentValues& environment) const = 0;
};

// No bezel and no press highlight: the label as it is, dimmed while disabled.
std::shared_ptr<const ButtonStyle> plainButtonStyle();
// The platform's push button: a light bezel with a hairline border.
std::shared_ptr<const ButtonStyle> borderedButtonStyle();
// Used where no style is set: the bordered push button.
std::shared_ptr<const ButtonStyle> automaticButtonStyle();
// The label alone in the tint colour, like a link in text; dimmed while pressed.
std::shared_ptr<const ButtonStyle> linkButtonStyle();

}  // namespace tidewell::platform::ui
