#include "design/TidewellDesign.h"

#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

namespace {

struct TidewellTextModifier {
    TidewellTextStyle style;

    View operator()(View content) const { return content.font(font(style)).tracking(0); }
};

// The body both button looks share: the label in the button text style, padded
// sideways, at least 36 points high, on a rounded fill.
View tidewellButtonBody(const View& label, const Color& foreground, const Color& fill) {
    return label.modifier(TidewellTextModifier{TidewellTextStyle::button})
        .foregroundColor(foreground)
        .padding(EdgeInsets::horizontal(14))
        .frame(Frame::flexible().withMinHeight(36))
        .background(RoundedRectangle(6).fill(fill));
}

class TidewellPrimaryButtonStyle final : public ButtonStyle {
public:
    explicit TidewellPrimaryButtonStyle(bool isBusy) : isBusy_(isBusy) {}

    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues& environment) const override {
        const bool isEnabled = environment.isEnabled || isBusy_;
        return tidewellButtonBody(configuration.label,
                                  isEnabled ? tidewellPrimaryForeground() : tidewellMutedForeground(),
                                  isEnabled ? tidewellPrimary() : tidewellMuted())
            .contentShape(RoundedRectangle(6))
            // A disabled button never dims when pressed.
            .opacity(configuration.isPressed && isEnabled ? 0.82 : 1.0);
    }

private:
    bool isBusy_;
};

// A disabled secondary button keeps its colours and is dimmed as a whole, the
// way the platform shows a disabled control; it never draws pressed.
class TidewellSecondaryButtonStyle final : public ButtonStyle {
public:
    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues& environment) const override {
        return tidewellButtonBody(configuration.label, tidewellForeground(), tidewellBackground())
            .overlay(RoundedRectangle(6).stroke(tidewellBorder(), {1}))
            .contentShape(RoundedRectangle(6))
            .opacity(!environment.isEnabled    ? disabledControlOpacity
                     : configuration.isPressed ? 0.78
                                               : 1.0);
    }
};

// The primary look in the destructive colour, for the one choice that cannot be taken back.
class TidewellDestructiveButtonStyle final : public ButtonStyle {
public:
    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues& environment) const override {
        const bool isEnabled = environment.isEnabled;
        // The label in the window's background colour: white in light, and in dark, where the destructive fill is
        // light enough to read as text, the dark of the window.
        return tidewellButtonBody(configuration.label, isEnabled ? tidewellBackground() : tidewellMutedForeground(),
                                  isEnabled ? tidewellDestructive() : tidewellMuted())
            .contentShape(RoundedRectangle(6))
            .opacity(configuration.isPressed && isEnabled ? 0.82 : 1.0);
    }
};

struct TidewellPrimaryButtonModifier {
    View operator()(View content) const {
        static const auto style = std::make_shared<const TidewellPrimaryButtonStyle>(false);
        return content.buttonStyle(style);
    }
};

struct TidewellSecondaryButtonModifier {
    View operator()(View content) const {
        static const auto style = std::make_shared<const TidewellSecondaryButtonStyle>();
        return content.buttonStyle(style);
    }
};

struct TidewellIconButtonModifier {
    Color foreground;

    View operator()(View content) const {
        return content.buttonStyle(plainButtonStyle())
            .foregroundColor(foreground)
            .frame(Frame::fixed(32, 32))
            .background(Circle().fill(Color::clear()))
            .contentShape(Circle());
    }
};

}  // namespace

ViewModifier tidewellText(TidewellTextStyle style) {
    return TidewellTextModifier{style};
}

View tidewellStyledText(std::string text, TidewellTextStyle style, const Color& color) {
    return Text(std::move(text)).modifier(tidewellText(style)).foregroundColor(color);
}
ViewModifier tidewellPrimaryButton() {
    return TidewellPrimaryButtonModifier{};
}
ViewModifier tidewellBusyPrimaryButton() {
    return [](View content) {
        static const auto style = std::make_shared<const TidewellPrimaryButtonStyle>(true);
        return content.buttonStyle(style);
    };
}
ViewModifier tidewellSecondaryButton() {
    return TidewellSecondaryButtonModifier{};
}
ViewModifier tidewellDestructiveButton() {
    return [](View content) {
        static const auto style = std::make_shared<const TidewellDestructiveButtonStyle>();
        return content.buttonStyle(style);
    };
}
ViewModifier tidewellWindowAccent() {
    return [](View content) { return content.accentColor(tidewellColor(TidewellColorRole::ring)); };
}
ViewModifier tidewellIconButton(Color foreground) {
    return TidewellIconButtonModifier{std::move(foreground)};
}

}  // namespace tidewell
