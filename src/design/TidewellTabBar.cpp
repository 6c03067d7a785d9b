#include "design/TidewellTabBar.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Stack.h"

namespace tidewell {

using namespace platform::ui;

View tidewellTabItem(View label, bool isSelected, std::function<void()> select) {
    const View capsule = label.modifier(tidewellText(TidewellTextStyle::tab))
                             .foregroundColor(isSelected ? tidewellPrimary() : tidewellPrimaryForeground())
                             .frame(Frame::flexible().withMaxWidth(infinity))
                             .padding(EdgeInsets::vertical(10))
                             .contentShape(Rectangle())
                             .background(Capsule().fill(isSelected ? tidewellPrimaryForeground() : Color::clear()));
    // Only the chosen tab is outlined: forced colours draw every outline, a clear one too, in the text's colour,
    // and the outline is then all that tells the chosen tab from the others.
    const View item =
        Button(isSelected ? capsule.overlay(Capsule().stroke(tidewellPrimaryForeground().opacity(0.26), {1})) : capsule,
               std::move(select))
            .buttonStyle(plainButtonStyle())
            .frame(Frame::flexible().withMaxWidth(infinity));
    return isSelected ? item.accessibilityAddTraits({AccessibilityTrait::isSelected}) : item;
}

View tidewellTabBarBody(std::vector<View> items) {
    return HStack(std::move(items), VerticalAlignment::center, 4)
        .accessibilityAddTraits({AccessibilityTrait::isTabBar})
        // Room round the tabs for a tab's focus ring, which reaches 6 px beyond it, and for a pixel of the bar
        // beyond that: where the ring's accent is the bar's own colour, its outer band reads against the bar.
        .padding(EdgeInsets::all(8))
        .background(Capsule()
                        .fill(tidewellPrimary())
                        .shadow(tidewellPrimary().opacity(0.22), 24, 0, 10)
                        .shadow(Color::black().opacity(0.08), 8, 0, 2));
}

}  // namespace tidewell
