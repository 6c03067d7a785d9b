/*
 * Three button looks, each turning the label and pressed flag into a view in the given
 * environment. Each factory keeps one shared instance in a function-local static and returns that
 * same object on every call. The automatic style hands out the bordered instance.
 */
#include "platform/ui/ButtonStyle.h"

#include "platform/ui/Shape.h"

namespace tidewell::platform::ui {

namespace {

// Ignores isPressed, so a press leaves the label unchanged.
class PlainButtonStyle final : public ButtonStyle {
public:
    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues& environment) const override {
        return environment.isEnabled ? configuration.label : configuration.label.opacity(disabledControlOpacity);
    }
};

// A bordered push button in the platform's control colours.
class BorderedButtonStyle final : public ButtonStyle {
public:
    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues& environment) const override {
        // Made once on the first call; being dynamic, each colour is resolved per appearance when
        // drawn, so one object serves light and dark.
        static const Color fill = Color::dynamic("controlColor", [](ColorScheme scheme) {
            return scheme == ColorScheme::dark ? Rgba{1, 1, 1, 0.25} : Rgba{1, 1, 1, 1};
        });
        static const Color pressedFill = Color::dynamic("controlPressedColor", [](ColorScheme scheme) {
            return scheme == ColorScheme::dark ? Rgba{1, 1, 1, 0.4} : Rgba{0, 0, 0, 0.1};
        });
        static const Color border = Color::dynamic("separatorColor", [](ColorScheme scheme) {
            return scheme == ColorScheme::dark ? Rgba{1, 1, 1, 0.1} : Rgba{0, 0, 0, 0.15};
        });
        // The opacity comes last and covers padding, bezel and border alike, so the whole control
        // dims together when disabled.
        return configuration.label.padding(EdgeInsets{3, 10, 3, 10})
            .background(RoundedRectangle(5).fill(configuration.isPressed ? pressedFill : fill))
            .overlay(RoundedRectangle(5).stroke(border, {0.5}))
            .opacity(environment.isEnabled ? 1 : disabledControlOpacity);
    }
};

class LinkButtonStyle final : public ButtonStyle {
public:
    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues& environment) const override {
        static const Color link = Color::dynamic("linkColor", [](ColorScheme scheme) {
            return scheme == ColorScheme::dark ? Rgba{0.25, 0.61, 1, 1} : Rgba{0, 0.41, 0.85, 1};
        });
        // The tint, when set, replaces the link colour. Disabled is tested first, so a disabled
        // button that is pressed still shows 0.5, not 0.7.
        return configuration.label.foregroundColor(environment.tint.value_or(link))
            .opacity(!environment.isEnabled    ? disabledControlOpacity
                     : configuration.isPressed ? 0.7
                                               : 1);
    }
};

}  // namespace

std::shared_ptr<const ButtonStyle> plainButtonStyle() {
    static const auto style = std::make_shared<const PlainButtonStyle>();
    return style;
}

std::shared_ptr<const ButtonStyle> borderedButtonStyle() {
    static const auto style = std::make_shared<const BorderedButtonStyle>();
    return style;
}

// The same object that borderedButtonStyle returns, not a separate instance.
std::shared_ptr<const ButtonStyle> automaticButtonStyle() {
    return borderedButtonStyle();
}

std::shared_ptr<const ButtonStyle> linkButtonStyle() {
    static const auto style = std::make_shared<const LinkButtonStyle>();
    return style;
}

}  // namespace tidewell::platform::ui
