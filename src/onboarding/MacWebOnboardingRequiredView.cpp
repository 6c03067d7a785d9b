/*
 * Builds the screen that sends an account to its web setup: a centred column with a globe, a
 * title, a note and one button, all opening the same page. A flag kept in the view's state makes
 * the first appearance open the page by itself, once.
 */
#include "onboarding/MacWebOnboardingRequiredView.h"

#include "design/TidewellDesign.h"
#include "onboarding/AppSelectionViewParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View MacWebOnboardingRequiredView::body(BuildContext& context) const {
    // Kept in the view's state rather than in the struct, so it survives each rebuild of the body;
    // without it, every appearance would open the page again.
    const auto hasOpenedOnboarding = context.state(StateKey<bool>{"hasOpenedOnboarding"}, false);
    // Copies the URL and the callback into the closure, so both the button and the appear handler
    // can still use them after body returns.
    const auto open = [url = onboardingURL, openOnboarding = openOnboarding] { openOnboarding(url); };
    return VStack({Spacer(),
                   Image::system("globe")
                       .font(Font::system(52, FontWeight::semibold))
                       .foregroundColor(tidewellPrimaryText()),
                   VStack({tidewellStyledText("Finish setup on the web", TidewellTextStyle::appTitle,
                                              tidewellForeground()),
                           tidewellStyledText(
                               "Set up your routines in Tidewell first. This Mac will be ready when you finish.",
                               TidewellTextStyle::body, tidewellMutedForeground())
                               .multilineTextAlignment(TextAlignment::center)},
                          HorizontalAlignment::center, 8),
                   Button("Open Tidewell on the web", open)
                       .modifier(tidewellPrimaryButton())
                       .padding(EdgeInsets::horizontal(20)),
                   Spacer()},
                  HorizontalAlignment::center, 20)
        .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity))
        .background(tidewellBackground())
        .onAppear([hasOpenedOnboarding, open] {
            if (hasOpenedOnboarding.get()) return;
            hasOpenedOnboarding.set(true);
            open();
        });
}

}  // namespace tidewell
