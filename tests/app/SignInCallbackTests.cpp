#include "DemoAccount.h"
#include "DemoDeployment.h"
#include "DemoToken.h"
#include "app/MenuBarTesting.h"
#include "app/shell/AppDelegate.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/async/SystemClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;

constexpr std::string_view issuer = "https://demo.tidewell.invalid";
constexpr std::string_view refusedLine = "Refused a sign-in: the deployment does not accept its token";
constexpr std::string_view uncheckedLine = CallbackSignIn::uncheckedLine;

// The whole application against the demo deployment on loopback, which verifies every token, on the real clock.
// Callbacks reach it as a later start hands them over.
class SignInCallbackTest : public ::testing::Test {
protected:
    SignInCallbackTest() {
        components.deployment = std::make_shared<ConvexFocusSessionClient>(
            platform::URL::fromString(deployment->url()).value(), mainActor, clock);
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    void handOver(const std::string& token) {
        delegate.receiveFromSecondStart("tidewell://auth/callback?token=" + token);
    }

    std::size_t logged(std::string_view line) const {
        const auto messages = components.logSink->messages();
        return static_cast<std::size_t>(std::ranges::count(messages, std::string(line)));
    }
    // The check of a link's token has ended without taking it, refused or unchecked.
    std::size_t turnedAway() const { return logged(refusedLine) + logged(uncheckedLine); }
    // The deployment's refusal reached the check, however its first refusals met the query's subscription.
    void expectOneRefusal() const {
        EXPECT_EQ(logged(refusedLine), 1u);
        EXPECT_EQ(logged(uncheckedLine), 0u);
    }

    std::optional<std::string> keptToken() const {
        const auto kept = KeychainAuthTokenStore(components.keychain, "service", "account").load();
        return kept ? *kept : std::nullopt;
    }

    // Signs in with a token of the demo user, and waits for the account to load.
    asio::awaitable<std::string> signIn() {
        const std::string token = minter->mint(clock.now());
        handOver(token);
        co_await platform::untilTrue([&] {
            return logged("Signed in") == 1 &&
                   *delegate.menuBarController()->stores().blockingDataStore->hasLoadedBlocklists;
        });
        co_return token;
    }

    // Adds a site to a blocklist of the account with the signed-in token, and waits until the account shows it.
    asio::awaitable<void> changeTheAccount() {
        const auto store = delegate.menuBarController()->stores().blockingDataStore;
        // Named: GCC 12 destroys a temporary argument of a coroutine twice.
        WebsiteBlocklist blocklist{.id = "blocklist_distractions", .name = "Distractions"};
        std::vector<std::string> sites{"9gag.com", "changed.example"};
        std::vector<std::string> filters{"filter_social", "filter_news"};
        EXPECT_TRUE(co_await store->saveDistractionSet(*components.auth->token(), blocklist, std::move(sites),
                                                       std::move(filters)));
        co_await platform::untilTrue([&] {
            return std::ranges::any_of(store->snapshot->blocklists, [](const WebsiteBlocklist& shown) {
                return std::ranges::find(shown.urls, "changed.example") != shown.urls.end();
            });
        });
    }

    platform::MainActor mainActor;
    platform::SystemClock clock{mainActor};
    testing::TemporaryFolder folder;
    platform::Logger logger{"tests", "sign-in callback", std::make_shared<platform::MemoryLogSink>()};
    std::shared_ptr<const localdeployment::DemoTokenMinter> minter =
        std::make_shared<localdeployment::DemoTokenMinter>(std::string(issuer));
    std::unique_ptr<localdeployment::DemoDeployment> deployment = localdeployment::DemoDeployment::start(
        localdeployment::DemoAccount::open(folder / "account.json", clock, logger),
        localdeployment::DemoAccount::startNew(clock, logger), minter, mainActor, clock, 0);
    testing::InMemoryAppComponents components{mainActor, clock};
    std::shared_ptr<TidewellCommandCenter> commandCenter = std::make_shared<TidewellCommandCenter>();
    AppDelegate delegate{components, *commandCenter, mainActor, clock};
};

// The same issuer and subject, only the signature is not the deployment's.
std::string forgedSignature(const std::string& token) {
    std::string forged = token.substr(0, token.rfind('.') + 1);
    forged.append(token.size() - forged.size(), 'A');
    return forged;
}

// What a link can carry: a forged token, or a valid one of another deployment with the same issuer.
class ALinksTokenTheDeploymentRefuses : public SignInCallbackTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string offeredToken() const {
        if (std::string_view(GetParam()) == "forged signature") return forgedSignature(minter->mint(clock.now()));
        return localdeployment::DemoTokenMinter(std::string(issuer)).mint(clock.now());
    }

    // The link starts Tidewell (a browser opens it while Tidewell is not running): the kept token is still being
    // read, or the keyring is locked and cannot give it yet.
    void startByTheLink(bool locked) {
        // Keychain calls answered in turns of the main actor's own, after the link's.
        components.keychainCalls =
            AuthStore::KeychainCalls{mainActor.context().get_executor(), mainActor.context().get_executor()};
        const std::string kept = minter->mint(clock.now());
        ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(kept));
        if (locked)
            components.keychain->refuse(platform::KeychainCall::copyMatching, platform::errSecInteractionNotAllowed);
        const std::string offered = offeredToken();

        delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
        handOver(offered);
        run([&]() -> asio::awaitable<void> {
            co_await platform::untilTrue([&] {
                const AuthToken* current = components.auth->token();
                return turnedAway() == 1 || (current && current->rawValue == offered);
            });
            expectOneRefusal();
            if (locked) {
                EXPECT_EQ(components.auth->token(), nullptr) << "the link's token is not used";
                EXPECT_TRUE(components.auth->isRestoring());
                components.keychain->stopRefusing();
            }
            EXPECT_EQ(keptToken(), kept);
            co_await platform::untilTrue([&] { return !components.auth->isRestoring(); });
            EXPECT_EQ(components.auth->state(), AuthStore::State::signedIn(AuthToken(kept)));
            EXPECT_EQ(keptToken(), kept);
            if (HasFailure()) co_return;
            co_await changeTheAccount();
            EXPECT_EQ(components.auth->state(), AuthStore::State::signedIn(AuthToken(kept)));
        }());
    }
};

TEST_P(ALinksTokenTheDeploymentRefuses, LeavesTheSignInWorking) {
    delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
    run([&]() -> asio::awaitable<void> {
        const std::string token = co_await signIn();

        handOver(offeredToken());
        // Until the deployment has answered, or the offered token has taken the kept one's place.
        co_await platform::untilTrue([&] {
            const AuthToken* current = components.auth->token();
            return turnedAway() == 1 || !current || current->rawValue != token;
        });

        EXPECT_EQ(components.auth->state(), AuthStore::State::signedIn(AuthToken(token)));
        EXPECT_EQ(keptToken(), token);
        expectOneRefusal();
        EXPECT_EQ(logged("Signed in"), 1u);
        if (HasFailure()) co_return;
        co_await changeTheAccount();
        EXPECT_EQ(components.auth->state(), AuthStore::State::signedIn(AuthToken(token)));
    }());
}

TEST_P(ALinksTokenTheDeploymentRefuses, StartingTidewellLeavesTheKeptSignIn) {
    startByTheLink(false);
}

TEST_P(ALinksTokenTheDeploymentRefuses, StartingTidewellWithTheKeyringLockedLeavesTheKeptSignInForWhenItIsUnlocked) {
    startByTheLink(true);
}

INSTANTIATE_TEST_SUITE_P(SignInCallback, ALinksTokenTheDeploymentRefuses,
                         ::testing::Values("forged signature", "another deployment's token"),
                         [](const auto& described) {
                             std::string name = described.param;
                             std::ranges::replace_if(
                                 name, [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// 500 forged links in a burst, then the user's own new sign-in: the deployment is asked twice, the log has one
// refusal line, and the user's sign-in replaces the kept one.
TEST_F(SignInCallbackTest, ABurstOfForgedLinksCostsOneCheckAndOneLineAndTheUsersOwnSignInStillGetsThrough) {
    delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
    run([&]() -> asio::awaitable<void> {
        co_await signIn();

        for (int link = 0; link < 500; ++link) handOver(forgedSignature(minter->mint(clock.now())));
        // Minted a second later, so it differs from the one kept.
        const std::string renewed = minter->mint(clock.now() + std::chrono::seconds(1));
        handOver(renewed);
        co_await platform::untilTrue([&] { return logged("Signed in") >= 2; });

        EXPECT_EQ(logged("Signed in"), 2u);
        expectOneRefusal();
        EXPECT_EQ(components.auth->state(), AuthStore::State::signedIn(AuthToken(renewed)));
        EXPECT_EQ(keptToken(), renewed);
        if (HasFailure()) co_return;
        co_await changeTheAccount();
    }());
}

}  // namespace
}  // namespace tidewell::app
