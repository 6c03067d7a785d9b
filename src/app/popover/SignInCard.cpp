#include "app/popover/SignInCard.h"

#include "design/IssueReport.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFeedbackView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

constexpr double bandHeight = 154;

View signInButton(const std::shared_ptr<AuthStore>& authStore) {
    const bool isPending = authStore->isSignInPending() || authStore->isWaitingForKeychain();
    // The pending button refuses presses but keeps the primary look, dimmed: it tells the user what is under way.
    // The spinner takes the label's colour, the primary foreground.
    const View label = isPending ? View(HStack({ProgressView(), Text("Signing in")}, VerticalAlignment::center, 8))
                                 : View(Label("Sign in", "arrow.right"));
    return Button(label.frame(Frame::flexible().withMaxWidth(infinity)), [authStore] { authStore->signIn(); })
        .modifier(isPending ? tidewellBusyPrimaryButton() : tidewellPrimaryButton())
        .disabled(isPending)
        .opacity(isPending ? 0.82 : 1);
}

View card(const std::shared_ptr<AuthStore>& authStore) {
    // No asset catalogue here: the mark is the app's brain symbol, drawn in its frame.
    const View logoMark = Image::system("brain")
                              .font(Font::system(72, FontWeight::regular))
                              .foregroundColor(tidewellPrimaryText())
                              .frame(Frame::fixed(104, 122))
                              .accessibilityHidden(true);
    return VStack({logoMark,
                   Text("Tidewell")
                       .modifier(tidewellText(TidewellTextStyle::appTitle))
                       .foregroundColor(tidewellForeground()),
                   Text("Sign in with your existing Tidewell account.")
                       .modifier(tidewellText(TidewellTextStyle::caption))
                       .foregroundColor(tidewellMutedForeground())
                       .multilineTextAlignment(TextAlignment::center),
                   signInButton(authStore)},
                  HorizontalAlignment::center, 16)
        .modifier(tidewellCard());
}

View failureNotice(const AuthStore& authStore) {
    const auto* failure = std::get_if<AuthStore::State::Error>(&authStore.state().value);
    // A new attempt under way is what the user now waits on: the old failure would tell of it wrongly.
    if (!failure || authStore.isSignInPending() || authStore.isWaitingForKeychain()) return View{};
    // Redacted like every other shown detail, so no token can reach the screen.
    // It appears below the fold after the browser hands back: it announces itself and comes into view.
    return View(TidewellFeedbackView{"Sign-in failed", redactSensitiveText(failure->message),
                                     TidewellPillTone::destructive, "exclamationmark.triangle.fill"})
        .accessibilityAddTraits({AccessibilityTrait::isAlert});
}

// A keyring that does not answer holds a sign-in for as long as it takes: the user hears why, and may be asked for
// the keyring's password meanwhile.
View keychainWaitNotice(const AuthStore& authStore) {
    if (!authStore.isWaitingForKeychain()) return View{};
    return View(TidewellFeedbackView{SignInCard::keychainWaitTitle, std::string(SignInCard::keychainWaitMessage),
                                     TidewellPillTone::warning, "timer"})
        .accessibilityAddTraits({AccessibilityTrait::isStatus});
}

}  // namespace

View SignInCard::body(BuildContext& context) const {
    observeObject(context, "authStore", authStore);
    const View column = VStack({card(authStore), keychainWaitNotice(*authStore), failureNotice(*authStore)},
                               HorizontalAlignment::center, 16)
                            .padding(EdgeInsets{54, 20, 20, 20});
    const View closeRow =
        HStack({Spacer(), Button(Image::system("xmark"), [requestClose = requestClose] { requestClose(); })
                              .modifier(tidewellIconButton(tidewellPrimaryForeground()))
                              .help("Close Tidewell")})
            .padding(EdgeInsets{12, 0, 0, 20});
    return ZStack({View(tidewellBackground()),
                   View(tidewellPrimary())
                       .frame(Frame::fixed(std::nullopt, bandHeight))
                       .frame(Frame::flexible(Alignment::top()).withMaxHeight(infinity)),
                   ScrollView(column, Axis::vertical, false), closeRow},
                  Alignment::top());
}

}  // namespace tidewell::app
