/*
 * Draws alerts as a card: the title as a header, an optional muted message, and a row of the
 * alert's buttons, each given a look by its role. The card has a 16-point padding, fills the
 * width, and has a rounded fill, border and shadow. `tidewellAlertStyle` hands every caller the
 * same instance.
 */
#include "design/TidewellAlertStyle.h"

#include "design/TidewellDesign.h"
#include "platform/ui/Button.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

namespace {

// cancel maps to the outlined secondary look and destructive to the red one; none, or any value
// the switch does not list, falls through to the filled primary look.
ViewModifier look(AlertButton::Role role) {
    switch (role) {
        case AlertButton::Role::cancel:
            return tidewellSecondaryButton();
        case AlertButton::Role::destructive:
            return tidewellDestructiveButton();
        case AlertButton::Role::none:
            break;
    }
    return tidewellPrimaryButton();
}

class TidewellAlertStyle final : public AlertStyle {
public:
    View makeBody(const AlertStyleConfiguration& configuration, const EnvironmentValues&) const override {
        // The leading spacer pushes the buttons, kept in the order given, to the trailing end of
        // their row.
        std::vector<View> buttons{Spacer()};
        for (const AlertButton& choice : configuration.buttons)
            buttons.push_back(Button(choice.title, choice.action).modifier(look(choice.role)));
        std::vector<View> rows{Text(configuration.title)
                                   .modifier(tidewellText(TidewellTextStyle::cardTitle))
                                   .accessibilityAddTraits({AccessibilityTrait::isHeader})};
        // An empty message adds no row, so such an alert shows only the title over the buttons.
        if (!configuration.message.empty())
            rows.push_back(Text(configuration.message)
                               .modifier(tidewellText(TidewellTextStyle::body))
                               .foregroundColor(tidewellMutedForeground())
                               .identifier(configuration.messageIdentifier));
        rows.push_back(HStack(std::move(buttons), VerticalAlignment::center, 8));
        return VStack(std::move(rows), HorizontalAlignment::leading, 10)
            .padding(16)
            .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity))
            .background(tidewellCardColor())
            .clipShape(RoundedRectangle(12))
            .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}))
            .shadow(Color::black().opacity(0.25), 16, 0, 6);
    }
};

}  // namespace

// Built once on the first call; every call returns a shared pointer to that same style.
std::shared_ptr<const AlertStyle> tidewellAlertStyle() {
    static const auto style = std::make_shared<const TidewellAlertStyle>();
    return style;
}

}  // namespace tidewell
