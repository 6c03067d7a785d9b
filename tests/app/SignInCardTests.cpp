/*
 * Tests the popover's sign-in card by showing it over an auth store through the popover fixture,
 * pressing its buttons, and moving the fixture's clock forward with a settle after each step. Each
 * check reads the card back as a Presentation: the button's label, spinner, enabled state and
 * opacity, plus any failure notice. The cases cover the pending mark and its twelve-second lapse,
 * failures from an unreadable callback or a page no browser could open, the close button, and a
 * status that appears after three seconds while the keyring holds a token.
 */
#include "app/popover/SignInCard.h"
#include "app/support/PopoverFixture.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
namespace kind = platform::ui::kind;
using platform::ui::Node;

// One snapshot of the sign-in button and its notice, compared as a whole through the defaulted
// equality, so a single expectation checks all five parts.
struct Presentation {
    std::string label;
    bool spinner;
    bool enabled;
    double opacity;
    std::optional<std::string> failure;

    bool operator==(const Presentation&) const = default;
};

// Lets gtest print both sides of a failed Presentation comparison in a readable form.
std::ostream& operator<<(std::ostream& out, const Presentation& shown) {
    return out << shown.label << (shown.spinner ? " +spinner" : "") << (shown.enabled ? " enabled" : " disabled")
               << " opacity " << shown.opacity << " failure " << shown.failure.value_or("none");
}

class SignInCardTest : public testing::PopoverFixture {
protected:
    void showCard() {
        show(SignInCard{authStore, [this] { ++closes; }});
    }

    // The label reads either "Sign in" or "Signing in", so both are tried before climbing to the
    // enclosing Button; with neither, the result is null.
    const Node* signInButton() {
        const Node* label = tree().findText("Sign in");
        if (!label) label = tree().findText("Signing in");
        return label ? label->enclosing<kind::Button>() : nullptr;
    }

    Presentation presentation() {
        const Node* button = signInButton();
        std::optional<std::string> failure;
        // The failure text is the Text node that follows "Sign-in failed" in tree order; stopping
        // one short of the end keeps index + 1 in range, and a later match replaces an earlier
        // one.
        const auto texts = tree().findAll([](const Node& node) { return node.is<kind::Text>(); });
        for (std::size_t index = 0; index + 1 < texts.size(); ++index)
            if (texts[index]->as<kind::Text>()->text == "Sign-in failed")
                failure = texts[index + 1]->as<kind::Text>()->text;
        // A button with no opacity modifier counts as fully opaque, 1.
        const auto* opacity = button->modifier<platform::ui::Opacity>();
        return {tree().findText("Signing in") ? "Signing in" : "Sign in", button->find<kind::ProgressView>() != nullptr,
                !button->modifier<platform::ui::Disabled>()->isDisabled, opacity ? opacity->value : 1, failure};
    }

    // A callback link with no token, which the store reports with its unreadable-callback message.
    void failCallback() {
        authStore->handleCallbackURL(url("tidewell://auth/callback"), clock.now());
        settle();
    }
};

TEST_F(SignInCardTest, TheButtonAndNoticeFollowTheStoreAndThePendingMark) {
    const std::string unreadable(AuthStore::unreadableCallbackMessage);
    showCard();
    EXPECT_EQ(presentation(), (Presentation{"Sign in", false, true, 1, std::nullopt}));

    EXPECT_TRUE(press("Sign in"));
    EXPECT_EQ(presentation(), (Presentation{"Signing in", true, false, 0.82, std::nullopt}));

    failCallback();
    EXPECT_EQ(presentation(), (Presentation{"Sign in", false, true, 1, unreadable}));

    // A new attempt clears the old failure while it is under way; one that lapses without an answer leaves the
    // store's failure as it was.
    EXPECT_TRUE(press("Sign in"));
    EXPECT_EQ(presentation(), (Presentation{"Signing in", true, false, 0.82, std::nullopt}));
    // Two presses, each opening the sign-in page once.
    EXPECT_EQ(opened, std::vector<std::string>(2, "https://tidewell.app/desktop-auth"));
    // Twelve seconds is when a pending sign-in lapses, as the lapse test shows at 11s and then
    // 12s.
    clock.advance(12s);
    settle();
    EXPECT_EQ(presentation(), (Presentation{"Sign in", false, true, 1, unreadable}));
}

TEST_F(SignInCardTest, ASignInPageNoBrowserCouldOpenEndsThePendingMarkWithTheFailureNotice) {
    showCard();
    EXPECT_TRUE(press("Sign in"));
    ASSERT_EQ(openFailures.size(), 1u);

    openFailures.front()();
    settle();

    EXPECT_EQ(presentation(), (Presentation{"Sign in", false, true, 1,
                                            "Tidewell could not open the sign-in page in a browser. Open "
                                            "https://tidewell.app/desktop-auth in one to sign in."}));
}

TEST_F(SignInCardTest, APendingSignInRefusesASecondPressAndLapsesAfterTwelveSeconds) {
    showCard();
    EXPECT_TRUE(press("Sign in"));
    // While pending, the button takes no second press and opens no second page.
    EXPECT_FALSE(host->press(*signInButton()));
    EXPECT_EQ(opened.size(), 1u);

    clock.advance(11s);
    settle();
    EXPECT_EQ(presentation().label, "Signing in");
    clock.advance(1s);
    settle();
    EXPECT_EQ(presentation(), (Presentation{"Sign in", false, true, 1, std::nullopt}));
}

TEST_F(SignInCardTest, CloseClosesThePopoverInEveryPresentationAndLeavesTheSignInPending) {
    showCard();
    EXPECT_TRUE(press("Close Tidewell"));
    EXPECT_TRUE(press("Sign in"));
    EXPECT_TRUE(press("Close Tidewell"));
    EXPECT_TRUE(authStore->isSignInPending());
    failCallback();
    EXPECT_TRUE(press("Close Tidewell"));
    // One close each from idle, pending and failed; the page opened only for the single sign-in
    // press.
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SignInCardTest, ASignInTheKeyringHoldsSaysWithinSecondsThatItWaitsForTheKeyring) {
    // Keychain calls go to a keyring that answers only when the test lets it.
    boost::asio::io_context keyring;
    // Runs whatever keychain work is queued on the keyring; restart is needed because poll leaves
    // the context stopped once its work runs out.
    const auto answer = [&] {
        keyring.restart();
        keyring.poll();
        settle();
    };
    // Keychain calls go to the keyring context, and opening the page does nothing here.
    authStore = AuthStore::create(
        url("https://tidewell.app/desktop-auth"),
        std::make_unique<KeychainAuthTokenStore>(keychain, "com.tidewellworks.macos.auth", "clerk-session-token"),
        signInChecks, clock.now(), std::nullopt, AuthStore::sharedSignInPendingResetDelayNanoseconds,
        [](const platform::URL&, std::function<void()>) {}, clock, logger,
        AuthStore::KeychainCalls{mainActor.context().get_executor(), keyring.get_executor()});
    showCard();
    answer();
    signIn();
    // At 2999ms there is no status and the button is still idle; the status and the pending look
    // appear only at 3000ms.
    clock.advance(2999ms);
    settle();
    EXPECT_EQ(status(), nullptr);
    EXPECT_EQ(presentation().label, "Sign in");
    clock.advance(1ms);
    settle();
    ASSERT_NE(status(), nullptr) << "announced as a status";
    EXPECT_NE(status()->findText(SignInCard::keychainWaitTitle), nullptr);
    EXPECT_NE(status()->findText(SignInCard::keychainWaitMessage), nullptr);
    EXPECT_EQ(presentation(), (Presentation{"Signing in", true, false, 0.82, std::nullopt}));
    EXPECT_EQ(log->messages().back(), "Waiting for the keyring to keep the sign-in token");

    answer();
    EXPECT_EQ(status(), nullptr);
    EXPECT_NE(authStore->token(), nullptr);

    // A keyring that answers in time is never waited for.
    authStore->signOut();
    answer();
    signIn();
    answer();
    clock.advance(1min);
    settle();
    // The second sign-in's keychain work was answered right away, so the waiting line was logged
    // only once across both sign-ins.
    EXPECT_EQ(std::ranges::count(log->messages(), "Waiting for the keyring to keep the sign-in token"), 1);
}

}  // namespace
}  // namespace tidewell::app
