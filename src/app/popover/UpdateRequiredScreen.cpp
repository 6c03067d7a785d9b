/*
 * Lays out the unsupported-build screen. A header with the title, a signed-in pill and the version
 * sits above a divider, and below it the update notice fills a scroll view capped at 380 points.
 * The screen observes the auth store, so the pill follows the token as it changes.
 */
#include "app/popover/UpdateRequiredScreen.h"

#include "app/popover/UpdateStatusView.h"
#include "design/TidewellDesign.h"
#include "design/TidewellPill.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

View signedInPill(const AuthToken* token) {
    // With no token there is no pill. A token without an email shows the label "Signed in".
    if (!token) return View{};
    return TidewellPill{token->userInfo.email.value_or("Signed in"), "checkmark.circle.fill", TidewellPillTone::active};
}

}  // namespace

View UpdateRequiredScreen::body(BuildContext& context) const {
    observeObject(context, "authStore", authStore);
    const View titleBlock = VStack({Text("Tidewell").modifier(tidewellText(TidewellTextStyle::appTitle)),
                                    Text("Device boundaries for deep work")
                                        .modifier(tidewellText(TidewellTextStyle::caption))
                                        .foregroundColor(tidewellMutedForeground())},
                                   HorizontalAlignment::leading, 2);
    // Shows the short version followed by the build version in parentheses, with digits
    // monospaced.
    const View versionText = Text("v" + shortVersion + " (" + buildVersion + ")")
                                 .modifier(tidewellText(TidewellTextStyle::meta))
                                 .foregroundColor(tidewellMutedForeground())
                                 .monospacedDigit();
    const View header =
        HStack({titleBlock, Spacer(), signedInPill(authStore->token()), versionText}, VerticalAlignment::center, 12)
            .padding(EdgeInsets{16, 20, 16, 20})
            .background(View(tidewellCardColor()).ignoresSafeArea());
    // UpdateStatusView observes the release policy store itself. In the current state it draws
    // nothing, leaving only the header and the divider.
    const View notice = VStack({UpdateStatusView{releasePolicyStore, updateChecker}}, HorizontalAlignment::leading, 14)
                            .padding(16)
                            .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
    return VStack({header, Divider(), ScrollView(notice).frame(Frame::flexible().withMaxHeight(380))});
}

}  // namespace tidewell::app
