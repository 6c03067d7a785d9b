/*
 * Draws the full-window welcome that ends the onboarding. It shows a large seal symbol, a heading
 * and two lines of text centred beneath it, and one primary button whose title and action come
 * from the caller.
 */
#include "onboarding/MacAccountOnboardingCompletionView.h"

#include "design/TidewellDesign.h"
#include "onboarding/AppSelectionViewParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View MacAccountOnboardingCompletionView::body() const {
    // The spacer above the symbol and the one below the text share the spare height. This centres
    // the greeting and holds the button at the bottom, and the unbounded frame lets the whole view
    // take all the space it is offered.
    return VStack({Spacer(),
                   Image::system("checkmark.seal.fill")
                       .font(Font::system(64, FontWeight::semibold))
                       .foregroundColor(tidewellPrimarySymbol()),
                   VStack({tidewellStyledText("Welcome to Tidewell", TidewellTextStyle::appTitle, tidewellForeground())
                               .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                           tidewellStyledText("You're all ready to go.", TidewellTextStyle::sectionTitle,
                                              tidewellPrimaryText()),
                           tidewellStyledText("Your blocks and routines are ready.", TidewellTextStyle::body,
                                              tidewellMutedForeground())},
                          HorizontalAlignment::center, 8),
                   Spacer(), Button(buttonTitle, onFinish).modifier(tidewellPrimaryButton()).padding(20)},
                  HorizontalAlignment::center, 20)
        .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity))
        .background(tidewellBackground());
}

}  // namespace tidewell
