/*
 * Drives AuthStore through its life with fakes: a keychain whose calls can be made to fail with
 * chosen statuses, a manual clock on which retries and resets fire only when advanced, and a
 * memory log. A fake deployment lets the test answer each session check, and a page opener records
 * every page along with its failure callback. The fixture builds each store over the same keychain
 * item and clock; most cases replace the keychain and log before makeStore, since a new store
 * reads the stored token at once. The cases cover restoring a stored token, checking callback
 * tokens and storing them, and how the deployment's acceptance gates replacing a kept sign-in.
 * They also cover keyring back-off, sign-out, the pending sign-in mark, state publishing and log
 * throttling.
 */
#include "account/AuthStore.h"
#include "account/KeychainAuthTokenStore.h"
#include "account/support/TestTokens.h"
#include "focus/support/InMemoryFocusSessionClient.h"
#include "support/URLTesting.h"
#include "sync/client/mobile/client_error.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"
#include "support/platform/security/InMemoryKeychain.h"

#include "platform/async/SharedExecutor.h"
#include "platform/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/asio/post.hpp>

#include <atomic>
#include <future>

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using platform::InMemoryKeychain;
using platform::KeychainCall;
using State = AuthStore::State;

// The store's starting time; tokens state their expiry as offsets from it, e.g. launch + 1ms is
// still valid while launch itself counts as expired.
constexpr auto launch = std::chrono::sys_days{std::chrono::January / 1 / 2026} + 9h;
// The issuer makeStore expects by default; a token with any other iss, even one that differs only
// by a trailing slash, is refused.
constexpr std::string_view tokenIssuer = "https://clerk.tidewell.example";
// A refusal with no meaning of its own.
constexpr platform::KeychainStatus refusedByTheKeyring = -25293;

// Seconds as a double, so a token's exp can carry a fraction: launch + 1ms gives an exp 0.001 past
// launch's, which is enough to count as unexpired.
double epochSeconds(std::chrono::system_clock::time_point instant) {
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

// A token of `tokenIssuer` (or the given one) expiring at the given moment.
std::string tokenExpiringAt(std::chrono::system_clock::time_point expiry, std::string_view iss = tokenIssuer) {
    // Doubled braces are fmt's escape for literal JSON braces; the subject is always user_1, which
    // the lastSubject() checks rely on.
    return testing::jwt(fmt::format(R"({{"exp":{},"iss":"{}","sub":"user_1"}})", epochSeconds(expiry), iss));
}

// The one callback form the parser accepts: scheme tidewell, host auth, path /callback, and the
// token as the first query item.
std::string callback(std::string_view token) {
    return fmt::format("tidewell://auth/callback?token={}", token);
}

using testing::url;

// Members are built in declaration order, so mainActor exists before the deployment that is bound
// to it.
class AuthStoreTest : public ::testing::Test {
protected:
    platform::MainActor mainActor;
    // Asked about each callback's token: each check waits for the test's answer.
    std::shared_ptr<testing::InMemoryFocusSessionClient> deployment =
        std::make_shared<testing::InMemoryFocusSessionClient>(mainActor);
    // The item the store reads and writes; store() and stored() address the same service and
    // account, so they see exactly what the store sees.
    const platform::GenericPasswordQuery item{"com.tidewellworks.macos.auth", "clerk-session-token"};
    // Replaced per case, so every case starts with an empty keychain and no refusals; store(),
    // stored() and makeStore always use the current one.
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    // Retry timers and the pending-mark reset run only inside clock.advance, so tests observe each
    // firing at an exact offset from launch.
    platform::ManualClock clock{launch};
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    // Every page the opener was asked for, in order; openFailures holds the matching failure
    // callbacks at the same index.
    std::vector<platform::URL> opened;
    // What the opener tells when it could not open each page.
    std::vector<std::function<void()>> openFailures;
    const platform::URL signInPage = url("https://tidewell.example/desktop-auth");

    // expectedIssuer nullopt accepts any issuer or none. Without keychainCalls, the restore has
    // finished by the time makeStore returns, and the restore cases rely on that.
    std::shared_ptr<AuthStore> makeStore(std::optional<platform::URL> expectedIssuer = url(tokenIssuer),
                                         std::optional<AuthStore::KeychainCalls> keychainCalls = std::nullopt) {
        return AuthStore::create(
            signInPage, std::make_unique<KeychainAuthTokenStore>(keychain, item.service, item.account), deployment,
            clock.now(), std::move(expectedIssuer), AuthStore::sharedSignInPendingResetDelayNanoseconds,
            [this](const platform::URL& page, std::function<void()> failed) {
                // The opener opens nothing: it records the page and keeps the failure callback, so
                // a test can report a failed open later.
                opened.push_back(page);
                openFailures.push_back(std::move(failed));
            },
            clock, platform::Logger{"com.tidewellworks.macos", "AuthStore", log}, std::move(keychainCalls));
    }
    // Keychain calls answered only as the main actor runs: until then the stored token is still being read.
    AuthStore::KeychainCalls onTheMainActor() {
        // The same main-actor executor serves both members, so none of the store's keychain work
        // runs before the test calls mainActor.runUntilIdle().
        return AuthStore::KeychainCalls{mainActor.context().get_executor(), mainActor.context().get_executor()};
    }

    void store(std::string_view text) {
        // Writes raw bytes straight into the keychain, around the store, so the text may be any
        // bytes, including the invalid UTF-8 one restore case uses.
        keychain->setItem(item, {platform::Data(text.begin(), text.end()),
                                 platform::KeychainAccessibility::whenUnlockedThisDeviceOnly});
    }

    // The tokens the deployment was asked about, in order.
    std::vector<std::string> checkedTokens() const {
        std::vector<std::string> tokens;
        for (const auto& check : deployment->sessionQueries) tokens.push_back(check->tokenRawValue);
        return tokens;
    }
    // deliver(nullopt) stands for acceptance and a ClientError auth failure stands for a refusal;
    // tests that fail a query with another exception get a failed check, which is not a refusal.
    void answerLatestCheck(bool accepted) {
        auto& check = *deployment->sessionQueries.back();
        // A query the store has already cancelled (after a timeout, a sign-out or an acceptance)
        // must not be answered as if it were live.
        ASSERT_FALSE(check.cancelled) << "answered already";
        if (accepted)
            check.deliver(std::nullopt);
        else
            check.fail(
                std::make_exception_ptr(sync::ClientError::auth("The token is not valid for identity version 1")));
    }

    // Counts exact matches only, so a line carrying a suffix such as a refusal count does not
    // match.
    std::size_t logged(std::string_view line) const {
        return static_cast<std::size_t>(std::ranges::count(log->messages(), std::string(line)));
    }
    // Matches by substring, which catches any message that asks the user to sign in again.
    std::size_t loggedAskingToSignInAgain() const {
        return static_cast<std::size_t>(std::ranges::count_if(log->messages(), [](const std::string& message) {
            return message.find("sign in again") != std::string::npos;
        }));
    }

    // What the keychain holds right now, read around the store; nullopt when no item exists.
    std::optional<std::string> stored() const {
        const auto found = keychain->items().find({item.service, item.account});
        if (found == keychain->items().end()) return std::nullopt;
        return std::string(found->second.data.begin(), found->second.data.end());
    }
};

// Each case starts a store over a fresh keychain and checks the restored state and whether the
// item survives. Unusable tokens (expired, no expiry, not a token, wrong or missing issuer when
// one is expected) are deleted, while an item that is not UTF-8, or a refused read, stays in
// place.
TEST_F(AuthStoreTest, RestoresOnlyAValidStoredTokenAndDeletesOnlyInvalidOnes) {
    const auto valid = tokenExpiringAt(launch + 1h);
    struct Case {
        const char* name;
        std::optional<std::string> item;
        std::optional<platform::KeychainStatus> readRefusal;
        std::optional<platform::URL> expectedIssuer;
        bool signedIn;
        bool itemKept;
    };
    // An expiry equal to now counts as expired, while one 1 ms later is valid, so a token is kept
    // only while its exp lies strictly after the current time.
    const std::vector<Case> cases{
        {"no item", std::nullopt, std::nullopt, url(tokenIssuer), false, false},
        {"valid", valid, std::nullopt, url(tokenIssuer), true, true},
        {"valid, no issuer expected", valid, std::nullopt, std::nullopt, true, true},
        {"fraction of a second left", tokenExpiringAt(launch + 1ms), std::nullopt, url(tokenIssuer), true, true},
        {"expires exactly at launch", tokenExpiringAt(launch), std::nullopt, url(tokenIssuer), false, false},
        {"expired", tokenExpiringAt(launch - 1h), std::nullopt, url(tokenIssuer), false, false},
        {"no expiry", testing::jwt(R"({"iss":"https://clerk.tidewell.example"})"), std::nullopt, url(tokenIssuer),
         false, false},
        {"not a token", "opaque", std::nullopt, url(tokenIssuer), false, false},
        {"other issuer", tokenExpiringAt(launch + 1h, "https://clerk.other.example"), std::nullopt, url(tokenIssuer),
         false, false},
        {"no issuer, one expected", testing::jwt(fmt::format(R"({{"exp":{}}})", epochSeconds(launch + 1h))),
         std::nullopt, url(tokenIssuer), false, false},
        {"no issuer, none expected", testing::jwt(fmt::format(R"({{"exp":{}}})", epochSeconds(launch + 1h))),
         std::nullopt, std::nullopt, true, true},
        {"not UTF-8", "tok\xff", std::nullopt, url(tokenIssuer), false, true},
        {"keychain locked", valid, platform::errSecInteractionNotAllowed, url(tokenIssuer), false, true},
    };
    for (const auto& [name, content, readRefusal, expectedIssuer, signedIn, itemKept] : cases) {
        keychain = std::make_shared<InMemoryKeychain>();
        if (content) store(*content);
        if (readRefusal) keychain->refuse(KeychainCall::copyMatching, *readRefusal);

        const auto restored = makeStore(expectedIssuer);

        // *content is read only when signedIn is true, and every signed-in case has an item.
        EXPECT_EQ(restored->state(), signedIn ? State::signedIn(AuthToken(*content)) : State::signedOut()) << name;
        EXPECT_EQ(stored(), itemKept ? content : std::nullopt) << name;
        // A restore never marks a sign-in as pending.
        EXPECT_FALSE(restored->isSignInPending()) << name;
    }
}

// restoredState is called directly: its delete of the expired token fails, yet the result is still
// signed out rather than an error.
TEST_F(AuthStoreTest, ARestoreWhoseDeleteFailsStillStartsSignedOut) {
    store(tokenExpiringAt(launch - 1s));
    keychain->refuse(KeychainCall::deleteItem, platform::errSecInteractionNotAllowed);

    EXPECT_EQ(AuthStore::restoredState(*std::make_unique<KeychainAuthTokenStore>(keychain, item.service, item.account),
                                       launch, url(tokenIssuer)),
              State::signedOut());
}

// The checks run as parse, then expiry, then issuer, and the message names the first one that
// refused. A token that is both expired and from another issuer reports expiry, and a trailing
// slash on the issuer counts as another environment.
TEST_F(AuthStoreTest, ACallbackIsCheckedInOrderAndOnlyAValidTokenIsStored) {
    const auto now = launch + 10min;
    struct Case {
        std::string url;
        std::string_view message;  // empty: signed in
    };
    const std::vector<Case> cases{
        {callback(tokenExpiringAt(now + 1h)), ""},
        {callback(tokenExpiringAt(now + 1ms)), ""},
        {"tidewell://auth/other?token=" + tokenExpiringAt(now + 1h), "Tidewell could not read the sign-in callback."},
        {"tidewell://auth/callback?token=", "Tidewell could not read the sign-in callback."},
        {callback("opaque"), "The sign-in token is missing an expiration. Please sign in again."},
        {callback(tokenExpiringAt(now)), "The sign-in token has expired. Please sign in again."},
        {callback(tokenExpiringAt(now - 1h, "https://clerk.other.example")),
         "The sign-in token has expired. Please sign in again."},
        {callback(testing::jwt(fmt::format(R"({{"exp":{}}})", epochSeconds(now + 1h)))),
         "The sign-in token is missing an issuer. Please sign in again."},
        {callback(tokenExpiringAt(now + 1h, "https://clerk.tidewell.example/")),
         "The sign-in token came from another Tidewell environment. Please sign in again."},
        {callback(tokenExpiringAt(now + 1h, "https://clerk.other.example")),
         "The sign-in token came from another Tidewell environment. Please sign in again."},
    };
    for (const auto& [callbackURL, message] : cases) {
        keychain = std::make_shared<InMemoryKeychain>();
        const auto authStore = makeStore();

        authStore->handleCallbackURL(url(callbackURL), now);

        // The token is taken back from the URL's first query item; only the signed-in cases
        // compare it, so an empty or odd value in the other cases does not matter.
        const auto token = url(callbackURL).queryItems()->front().value.value_or("");
        EXPECT_EQ(authStore->state(),
                  message.empty() ? State::signedIn(AuthToken(token)) : State::error(std::string{message}))
            << callbackURL;
        // A refused callback stores nothing; each case's keychain starts empty.
        EXPECT_EQ(stored(), message.empty() ? std::optional{token} : std::nullopt) << callbackURL;
    }
}

// With no expected issuer, a token from any issuer, or one with none, signs in at once, before the
// deployment has been answered.
TEST_F(AuthStoreTest, WithoutAnExpectedIssuerAnyIssuerOrNoneIsAccepted) {
    for (const auto& token : {tokenExpiringAt(launch + 1h, "https://anyone.example"),
                              testing::jwt(fmt::format(R"({{"exp":{}}})", epochSeconds(launch + 1h)))}) {
        keychain = std::make_shared<InMemoryKeychain>();
        const auto authStore = makeStore(std::nullopt);
        authStore->handleCallbackURL(url(callback(token)), launch);
        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(token)));
    }
}

TEST_F(AuthStoreTest, ABadCallbackNeverEndsASignedInSessionButANewTokenTheDeploymentAcceptsReplacesIt) {
    const auto first = tokenExpiringAt(launch + 1h);
    store(first);
    const auto authStore = makeStore();
    authStore->signIn();

    // An expired token is refused locally, without a deployment check; while signed in it changes
    // neither the state nor the stored item, but it does clear the pending mark set by signIn.
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch - 1s))), launch);

    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(first)));
    EXPECT_EQ(stored(), first);
    EXPECT_FALSE(authStore->isSignInPending());

    const auto second = tokenExpiringAt(launch + 2h);
    // A valid token arriving while signed in waits for the deployment; only
    // answerLatestCheck(true) lets it replace the kept one.
    authStore->handleCallbackURL(url(callback(second)), launch);
    answerLatestCheck(true);

    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(second)));
    ASSERT_NE(authStore->token(), nullptr);
    EXPECT_EQ(authStore->token()->rawValue, second);
    EXPECT_EQ(stored(), second);
}

// The first callback lacks a token and the second lacks an expiry; the state shows only the
// second's message, and no token is kept from either.
TEST_F(AuthStoreTest, ALaterFailureReplacesTheMessageOfAnEarlierOne) {
    const auto authStore = makeStore();

    authStore->handleCallbackURL(url("tidewell://auth/callback"), launch);
    authStore->handleCallbackURL(url(callback("opaque")), launch);

    EXPECT_EQ(authStore->state(), State::error("The sign-in token is missing an expiration. Please sign in again."));
    EXPECT_EQ(authStore->token(), nullptr);
}

// The deployment accepts the new token but the keychain refuses the update. The store ends in an
// error even though a sign-in was in use, the keychain keeps the first token, and the log names
// the status number.
TEST_F(AuthStoreTest, AKeychainThatRefusesTheTokenEndsEvenASignedInSession) {
    const auto first = tokenExpiringAt(launch + 1h);
    store(first);
    const auto authStore = makeStore();
    keychain->refuse(KeychainCall::update, refusedByTheKeyring);

    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch + 2h))), launch);
    answerLatestCheck(true);

    EXPECT_EQ(authStore->state(), State::error("Tidewell could not save the sign-in token."));
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(log->messages().back(), "Could not save the sign-in token: the keyring refused (status -25293)");
}

// For each status meaning there is no usable keyring, adding the token fails yet the sign-in lasts
// for this run. tokenNotKept hears the reason, the log says why, and a new store over the same
// keychain starts signed out.
TEST_F(AuthStoreTest, WithoutAKeyringToKeepItASignInLastsForThisRunAndSaysWhy) {
    const struct {
        const char* name;
        platform::KeychainStatus status;
        std::string_view reason;
        const char* logged;
    } cases[] = {
        {"no Secret Service", platform::errSecNotAvailable, AuthStore::noKeyringReason,
         "no Secret Service keyring runs on the session bus"},
        {"no default collection", platform::errSecNoDefaultKeychain, AuthStore::noDefaultKeyringReason,
         "the keyring has no default collection"},
        {"a locked collection", platform::errSecInteractionNotAllowed, AuthStore::lockedKeyringReason,
         "the keyring is locked"},
        {"a keyring that does not answer", platform::errSecNoAnswer, AuthStore::silentKeyringReason,
         "the keyring did not answer in time"},
    };
    for (const auto& [name, status, reason, logged] : cases) {
        keychain = std::make_shared<InMemoryKeychain>();
        // The keychain is empty, so saving the token goes through add, the one call refused here.
        keychain->refuse(KeychainCall::add, status);
        log = std::make_shared<platform::MemoryLogSink>();
        const auto authStore = makeStore();
        std::vector<std::string> told;
        // The lambda captures told by reference; both live only for this iteration, and the store
        // is dropped at its end.
        authStore->tokenNotKept = [&](std::string_view why) { told.emplace_back(why); };
        const auto token = tokenExpiringAt(launch + 1h);

        authStore->handleCallbackURL(url(callback(token)), launch);

        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(token))) << name;
        EXPECT_EQ(told, std::vector{std::string(reason)}) << name;
        EXPECT_EQ(stored(), std::nullopt) << name;
        ASSERT_FALSE(log->messages().empty()) << name;
        EXPECT_EQ(log->messages().back(),
                  std::string("Signed in for this run only: the sign-in token cannot be kept, since ") + logged)
            << name;
        // A second store over the same keychain finds nothing kept.
        EXPECT_EQ(makeStore()->state(), State::signedOut()) << name << ": the next launch";

        // Signing out of such a run needs no keyring, unless a locked one may hold an older token.
        keychain->refuse(KeychainCall::deleteItem, status);
        authStore->signOut();
        // Only errSecNotAvailable lets the sign-out reach SignedOut; for every other status the
        // refused delete leaves the store in some other state.
        EXPECT_EQ(std::holds_alternative<State::SignedOut>(authStore->state().value),
                  status == platform::errSecNotAvailable)
            << name;
    }
    // The reason texts are checked by content, so each keeps its hint: what to install, a prompt
    // to unlock, and, for a silent keyring, no claim that there is none.
    EXPECT_TRUE(AuthStore::noKeyringReason.find("gnome-keyring") != std::string_view::npos);
    EXPECT_TRUE(AuthStore::lockedKeyringReason.find("Unlock") != std::string_view::npos);
    EXPECT_TRUE(AuthStore::silentKeyringReason.find("did not answer") != std::string_view::npos);
    EXPECT_EQ(AuthStore::silentKeyringReason.find("No keyring"), std::string_view::npos);
}

// A refused read at the start leaves the store signed out but restoring, with the item untouched.
// It keeps reading on a back-off until the keyring gives the token, then signs in, logs once and
// stops reading.
TEST_F(AuthStoreTest, AStoredTokenTheKeyringCannotGiveIsReadAgainWithBackOffUntilItIs) {
    const auto token = tokenExpiringAt(launch + 1h);
    // Counts copyMatching calls made so far on the current keychain, which are the store's reads
    // of the stored token.
    const auto copies = [this] { return std::ranges::count(keychain->calls(), KeychainCall::copyMatching); };
    for (const auto& [status, logged] :
         {std::pair{platform::errSecInteractionNotAllowed, "the keyring is locked"},
          std::pair{platform::errSecNotAvailable, "no Secret Service keyring runs on the session bus"},
          std::pair{platform::errSecNoDefaultKeychain, "the keyring has no default collection"},
          std::pair{platform::errSecNoAnswer, "the keyring did not answer in time"}}) {
        keychain = std::make_shared<InMemoryKeychain>();
        store(token);
        keychain->refuse(KeychainCall::copyMatching, status);
        log = std::make_shared<platform::MemoryLogSink>();
        std::vector<State> published;
        const auto authStore = makeStore();
        const auto observing =
            authStore->statePublisher().sink([&](const State& state) { published.push_back(state); });

        EXPECT_EQ(authStore->state(), State::signedOut()) << logged;
        EXPECT_TRUE(authStore->isRestoring()) << logged;
        EXPECT_EQ(stored(), token) << logged;
        // Exactly one line so far, with the reason worded from the refusal's status.
        EXPECT_EQ(log->messages(), std::vector{std::string("Could not read the sign-in token, since ") + logged +
                                               "; reading it again until the keyring answers"});

        // Read again after 1, 2, 4, ... seconds, then once a minute; the log hears of it once.
        std::vector<long> readsAt;
        for (const std::chrono::milliseconds wait :
             {999ms, 1ms, 2000ms, 4000ms, 8000ms, 16000ms, 32000ms, 60000ms, 60000ms}) {
            clock.advance(wait);
            readsAt.push_back(copies());
        }
        // The first entry is 1 because at 999 ms only the start's read has happened. Each later
        // advance lands exactly on the next retry, adding one read, so the delay doubles from 1 s
        // to 32 s and then holds at 60 s.
        EXPECT_EQ(readsAt, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << logged;
        EXPECT_EQ(log->messages().size(), 1u) << logged;
        // The publisher gave its current value on subscription and nothing since, so retries that
        // still fail publish nothing.
        EXPECT_EQ(published, std::vector{State::signedOut()}) << logged << ": nothing changed yet";

        keychain->stopRefusing();
        clock.advance(60s);
        // The next 60 s retry finds the keyring answering and signs in.
        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(token))) << logged;
        EXPECT_FALSE(authStore->isRestoring()) << logged;
        // lastSubject comes from the restored token's sub claim.
        EXPECT_EQ(authStore->lastSubject(), "user_1") << logged;
        EXPECT_EQ(log->messages().back(), "Read the sign-in token once the keyring answered") << logged;
        clock.advance(10min);
        // Ten reads in all: the start's read, eight failed retries and the one that succeeded;
        // none follow in the next ten minutes.
        EXPECT_EQ(copies(), 10) << logged << ": read once more, then no more";
    }
}

// A keyring that refused the read and then answers with no item at all is not taken as a sign-out:
// the store keeps restoring and logs the missing item as its new reason.
TEST_F(AuthStoreTest, AKeyringThatCouldNotGiveTheTokenAndThenAnswersWithoutOneIsStillReadAgain) {
    // The bus started a stand-in keyring, or a reset one: no proof that the user signed out.
    store(tokenExpiringAt(launch + 1h));
    keychain->refuse(KeychainCall::copyMatching, platform::errSecNotAvailable);
    const auto authStore = makeStore();
    std::vector<State> published;
    const auto observing = authStore->statePublisher().sink([&](const State& state) { published.push_back(state); });
    keychain->stopRefusing();
    // The item vanishes around the store, as if the keyring had been reset.
    ASSERT_EQ(keychain->deleteItem(item), platform::errSecSuccess);

    clock.advance(1s);
    EXPECT_TRUE(authStore->isRestoring());
    EXPECT_EQ(published, std::vector{State::signedOut()});
    EXPECT_EQ(log->messages().back(),
              "Could not read the sign-in token, since no such item in the keyring; reading it again until the "
              "keyring answers");
}

// A late read is judged at the moment it happens. In the first case the retry at 1 s fails, and
// the one at 3 s (1 s + 2 s) finds an expiry of launch + 2 s already past.
TEST_F(AuthStoreTest, ATokenTheKeyringGivesLateButThatIsNoLongerValidEndsTheRestoreSignedOut) {
    // Read first while the keyring is locked; by the time it answers, the token is of no use.
    struct Case {
        const char* name;
        std::string content;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"expired meanwhile", tokenExpiringAt(launch + 2s), "it has expired"},
        {"another environment's", tokenExpiringAt(launch + 24h, "https://clerk.other.example"),
         "it came from another Tidewell environment"},
        {"no expiry", testing::jwt(R"({"iss":"https://clerk.tidewell.example"})"), "it has no expiry"},
    };
    for (const auto& [name, content, logged] : cases) {
        keychain = std::make_shared<InMemoryKeychain>();
        store(content);
        keychain->refuse(KeychainCall::copyMatching, platform::errSecInteractionNotAllowed);
        log = std::make_shared<platform::MemoryLogSink>();
        const auto authStore = makeStore();
        std::vector<State> published;
        const auto observing =
            authStore->statePublisher().sink([&](const State& state) { published.push_back(state); });
        clock.advance(1s);
        ASSERT_TRUE(authStore->isRestoring()) << name;

        keychain->stopRefusing();
        // The next retry reads the token; the rest of the minute brings no further reads.
        clock.advance(1min);

        EXPECT_FALSE(authStore->isRestoring()) << name;
        // signedOut is published a second time as the restore's answer, although it equals the
        // first.
        EXPECT_EQ(published, (std::vector{State::signedOut(), State::signedOut()})) << name << ": the restore's answer";
        EXPECT_EQ(stored(), std::nullopt) << name;
        // Ending the restore signed out is not a sign-out by the user, so
        // hasSignedInOrOutSinceStart stays false.
        EXPECT_FALSE(authStore->hasSignedInOrOutSinceStart()) << name << ": no sign-out either";
        EXPECT_EQ(log->messages().back(), "Starting signed out: the stored sign-in token cannot be used, since " +
                                              logged + "; deleted it from the keychain")
            << name;
        const auto reads = std::ranges::count(keychain->calls(), KeychainCall::copyMatching);
        clock.advance(10min);
        EXPECT_EQ(std::ranges::count(keychain->calls(), KeychainCall::copyMatching), reads) << name << ": read no more";
    }
}

// Whether the user signs in with a fresh token or signs out while the restore is still retrying,
// the retries stop; only the start's read ever happens, and the later unlock changes nothing.
TEST_F(AuthStoreTest, ASignInOrSignOutWhileTheStoredTokenIsUnreadEndsTheReading) {
    for (const bool signsIn : {true, false}) {
        keychain = std::make_shared<InMemoryKeychain>();
        store(tokenExpiringAt(launch + 1h, tokenIssuer));
        keychain->refuse(KeychainCall::copyMatching, platform::errSecInteractionNotAllowed);
        const auto authStore = makeStore();
        // The keyring lets writes through (another program unlocked the item's collection meanwhile).
        const auto fresh = testing::jwt(
            fmt::format(R"({{"exp":{},"iss":"{}","sub":"user_2"}})", epochSeconds(launch + 2h), tokenIssuer));
        if (signsIn) {
            authStore->handleCallbackURL(url(callback(fresh)), launch);
            answerLatestCheck(true);
        } else
            authStore->signOut();
        keychain->stopRefusing();
        clock.advance(10min);

        EXPECT_FALSE(authStore->isRestoring()) << signsIn;
        EXPECT_EQ(authStore->state(), signsIn ? State::signedIn(AuthToken(fresh)) : State::signedOut()) << signsIn;
        EXPECT_EQ(std::ranges::count(keychain->calls(), KeychainCall::copyMatching), 1) << signsIn;
    }
}

// The opener's failure callback ends the pending sign-in with an error that names the page, both
// in the state and in the log. A failure reported after a sign-in has since succeeded leaves that
// sign-in alone.
TEST_F(AuthStoreTest, ASignInPageNoBrowserOpensEndsThePendingSignInWithAFailureThatNamesThePage) {
    const auto authStore = makeStore();
    authStore->signIn();
    ASSERT_TRUE(authStore->isSignInPending());
    ASSERT_EQ(openFailures.size(), 1u);

    // Reports that the first page could not be opened.
    openFailures.front()();

    EXPECT_FALSE(authStore->isSignInPending());
    const std::string message =
        "Tidewell could not open the sign-in page in a browser. Open "
        "https://tidewell.example/desktop-auth in one to sign in.";
    EXPECT_EQ(authStore->state(), State::error(message));
    EXPECT_EQ(log->messages().back(),
              "Could not open the sign-in page; open https://tidewell.example/desktop-auth in a browser to sign in");
    // The failure cleared the mark, so signIn opens the page again at once instead of waiting out
    // the pending period.
    authStore->signIn();
    EXPECT_EQ(opened.size(), 2u) << "the user may try again at once";

    // A sign-in that succeeded meanwhile stays.
    const auto token = tokenExpiringAt(launch + 1h);
    authStore->handleCallbackURL(url(callback(token)), launch);
    // The second open's failure arrives after the callback has signed in, and is ignored.
    openFailures.back()();
    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(token)));
}

// 4000 bad links at one instant log one line for each kind of refusal. Later refusals of that kind
// are counted and reported on the next line of the same kind, which may come once a second has
// passed.
TEST_F(AuthStoreTest, AFloodOfBadLinksWritesOneLineASecondPerKindWithACount) {
    const auto authStore = makeStore();
    for (int link = 0; link < 2000; ++link) {
        authStore->handleCallbackURL(url(callback("garbage")), launch);
        authStore->handleCallbackURL(url("tidewell://auth/callback"), launch);
    }
    EXPECT_EQ(log->messages(),
              (std::vector<std::string>{
                  "Refused a sign-in: The sign-in token is missing an expiration. Please sign in again.",
                  "Refused a sign-in: Tidewell could not read the sign-in callback.",
              }));

    clock.advance(1s);
    authStore->handleCallbackURL(url(callback("garbage")), launch);
    EXPECT_EQ(log->messages().size(), 3u);
    // 2000 is the 1999 garbage links held back after the first line, plus this one.
    EXPECT_EQ(log->messages().back(),
              "Refused a sign-in: The sign-in token is missing an expiration. Please sign in again. (2000 refusals "
              "since the last report)");
}

// tokenRefused ends the session only when the refused token is the signed-in one; the error asks
// for a new sign-in, while the stored token and lastSubject remain.
TEST_F(AuthStoreTest, ATokenTheDeploymentRefusesAsksForANewSignInAndOnlyWhileItIsTheSignedInOne) {
    const auto token = tokenExpiringAt(launch + 1h);
    store(token);
    const auto authStore = makeStore();

    // A token other than the signed-in one is ignored.
    authStore->tokenRefused(AuthToken(tokenExpiringAt(launch + 2h)));
    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(token))) << "an older or other token";

    authStore->tokenRefused(AuthToken(token));
    EXPECT_EQ(authStore->state(),
              State::error("Tidewell's account service no longer accepts this sign-in. Please sign in again."));
    EXPECT_EQ(authStore->lastSubject(), "user_1");
    EXPECT_EQ(stored(), token) << "a start without the deployment still enforces for its subject";

    // A new callback token that the deployment accepts recovers from the error.
    const auto renewed = tokenExpiringAt(launch + 3h);
    authStore->handleCallbackURL(url(callback(renewed)), launch);
    answerLatestCheck(true);
    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(renewed)));
}

// A link hands over any token it likes: one with the right issuer and subject but a forged signature, or another
// deployment's. While a kept sign-in is in use, only the deployment's acceptance lets a new token replace it.
TEST_F(AuthStoreTest, WhileSignedInANewTokenReplacesTheKeptOneOnlyOnceTheDeploymentAcceptsIt) {
    const auto kept = tokenExpiringAt(launch + 1h);
    const auto offered = tokenExpiringAt(launch + 2h);
    const struct {
        const char* answer;
        std::optional<bool> accepted;  // none: a failure of the query itself
        bool replaced;
        std::vector<std::string> logged;
    } cases[] = {
        {"accepted", true, true, {"Signed in"}},
        {"refused", false, false, {"Refused a sign-in: the deployment does not accept its token"}},
        {"a failure that is no refusal",
         std::nullopt,
         false,
         {"Could not check the sign-in link with the deployment; open the link again once Tidewell is connected"}},
    };
    for (const auto& [answer, accepted, replaced, logged] : cases) {
        keychain = std::make_shared<InMemoryKeychain>();
        store(kept);
        deployment->sessionQueries.clear();
        log = std::make_shared<platform::MemoryLogSink>();
        const auto authStore = makeStore();

        // While signed in with a kept token, the offered one is checked before use; meanwhile
        // state and keychain keep the kept token.
        authStore->handleCallbackURL(url(callback(offered)), launch);

        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(kept))) << answer << ": until the deployment answers";
        EXPECT_EQ(stored(), kept) << answer;
        EXPECT_EQ(checkedTokens(), std::vector{offered}) << answer;
        // accepted nullopt stands for a failed query, which is neither acceptance nor refusal; it
        // logs a line asking the user to open the link again.
        if (accepted)
            answerLatestCheck(*accepted);
        else
            deployment->sessionQueries.back()->fail(std::make_exception_ptr(std::runtime_error("Server error")));

        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(replaced ? offered : kept))) << answer;
        EXPECT_EQ(stored(), replaced ? offered : kept) << answer;
        EXPECT_EQ(log->messages(), logged) << answer;
        // Every outcome closes the query: accepted, refused or failed.
        EXPECT_TRUE(deployment->sessionQueries.back()->cancelled) << answer << ": its connection closes";
    }
}

// 500 links in a burst, each a forged token: one is checked at a time, the latest waits in place of earlier ones.
TEST_F(AuthStoreTest, ABurstOfLinksIsCheckedOneAtATimeWithTheLatestWaitingAndLogsOneLineASecond) {
    const auto kept = tokenExpiringAt(launch + 1h);
    store(kept);
    const auto authStore = makeStore();
    std::vector<std::string> forged;
    for (int link = 0; link < 500; ++link) {
        forged.push_back(testing::jwt(fmt::format(R"({{"exp":{},"iss":"{}","sub":"user_1","n":{}}})",
                                                  epochSeconds(launch + 1h), tokenIssuer, link)));
        authStore->handleCallbackURL(url(callback(forged.back())), launch);
    }
    // Only the first of the 500 links is checked while its query runs; each later link takes the
    // place of the one waiting, so at most one waits.
    EXPECT_EQ(checkedTokens(), std::vector{forged.front()});

    answerLatestCheck(false);
    // After the first refusal, the latest link is checked next; the 498 in between are never
    // checked.
    EXPECT_EQ(checkedTokens(), (std::vector{forged.front(), forged.back()})) << "the latest, the others dropped";
    answerLatestCheck(false);
    EXPECT_EQ(deployment->sessionQueries.size(), 2u);

    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(kept)));
    EXPECT_EQ(stored(), kept);
    // Two refusals at the same instant log one line.
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Refused a sign-in: the deployment does not accept its token"});
    clock.advance(1s);
    authStore->handleCallbackURL(url(callback(forged.front())), launch);
    answerLatestCheck(false);
    // A second later, the third refusal logs with count 2: the second refusal that was held back,
    // plus this one.
    EXPECT_EQ(log->messages().back(),
              "Refused a sign-in: the deployment does not accept its token (2 refusals since the last report)");

    // The user's own sign-in still gets through.
    const auto renewed = tokenExpiringAt(launch + 3h);
    authStore->handleCallbackURL(url(callback(renewed)), launch);
    answerLatestCheck(true);
    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(renewed)));
    // Only the accepted sign-in logged "Signed in"; no refusal did.
    EXPECT_EQ(std::ranges::count(log->messages(), std::string("Signed in")), 1);
}

// With nothing kept (the keyring read and found empty), a callback's token is taken at once, as before; the
// deployment's answer then says "Signed in", or ends it with its reason.
TEST_F(AuthStoreTest, WithNothingKeptATokenIsTakenAtOnceAndSignedInOnlyOnceTheDeploymentAccepts) {
    const auto offered = tokenExpiringAt(launch + 2h);
    const std::string refusedMessage{AuthStore::refusedTokenMessage};
    for (const bool accepted : {true, false}) {
        keychain = std::make_shared<InMemoryKeychain>();
        deployment->sessionQueries.clear();
        log = std::make_shared<platform::MemoryLogSink>();
        const auto authStore = makeStore();

        authStore->handleCallbackURL(url(callback(offered)), launch);

        // With nothing kept, the token is used and stored before any answer, but the "Signed in"
        // line waits for acceptance.
        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(offered))) << accepted;
        EXPECT_EQ(stored(), offered) << accepted;
        EXPECT_EQ(logged("Signed in"), 0u) << accepted;
        ASSERT_EQ(checkedTokens(), std::vector{offered}) << accepted;

        answerLatestCheck(accepted);

        // A refusal ends the session with refusedTokenMessage.
        EXPECT_EQ(authStore->state(), accepted ? State::signedIn(AuthToken(offered)) : State::error(refusedMessage))
            << accepted;
        EXPECT_EQ(logged("Signed in"), accepted ? 1u : 0u) << accepted;
    }
}

// What of a kept sign-in there is when a link comes: whatever it is, the link's token replaces it only once the
// deployment has accepted it. A start by the link itself finds the stored token still being read.
enum class Kept { inUse, beingRead, lockedKeyring, refusedSince };

// Pairs each path with a name that is printed in failure messages.
struct KeptPath {
    const char* name;
    Kept kept;
};

// Every test over keptPaths runs once for each way the kept token can stand when a link arrives.
constexpr KeptPath keptPaths[] = {
    {"a kept sign-in in use", Kept::inUse},
    {"the stored token still being read", Kept::beingRead},
    {"a keyring locked at the start", Kept::lockedKeyring},
    {"a kept token the deployment refused since", Kept::refusedSince},
};

// Adds helpers that start a store in each Kept state and later let the keyring deliver the kept
// token, so one test body covers all four paths.
class AuthStoreKeptTest : public AuthStoreTest {
protected:
    const std::string kept = tokenExpiringAt(launch + 1h);

    // A store started over the kept token, in the given state of it.
    std::shared_ptr<AuthStore> startKeeping(Kept path) {
        // Resets everything an earlier pass left behind, including the deployment's queries, so
        // checkedTokens() sees only this pass.
        keychain = std::make_shared<InMemoryKeychain>();
        deployment->sessionQueries.clear();
        log = std::make_shared<platform::MemoryLogSink>();
        store(kept);
        // lockedKeyring: the start's read is refused, and the store keeps retrying on the clock.
        if (path == Kept::lockedKeyring)
            keychain->refuse(KeychainCall::copyMatching, platform::errSecInteractionNotAllowed);
        auto authStore =
            makeStore(url(tokenIssuer), path == Kept::beingRead ? std::optional{onTheMainActor()} : std::nullopt);
        // refusedSince: the kept token is read and then refused by the deployment, which leaves an
        // error state with the token still stored.
        if (path == Kept::refusedSince) authStore->tokenRefused(AuthToken(kept));
        return authStore;
    }

    // The keyring gives the kept token, where it had not yet.
    void finishReading(Kept path) {
        // Running the main actor finishes the beingRead read. For lockedKeyring the keyring then
        // answers on the first retry, firstRestoreRetryDelay after the start, since the clock has
        // not moved.
        mainActor.runUntilIdle();
        if (path != Kept::lockedKeyring) return;
        keychain->stopRefusing();
        clock.advance(AuthStore::firstRestoreRetryDelay);
    }

    // What the kept sign-in shows once the keyring has given it.
    State keptState(Kept path) const {
        // refusedSince keeps showing the refusal until a new sign-in.
        return path == Kept::refusedSince ? State::error(std::string{AuthStore::refusedTokenMessage})
                                          : State::signedIn(AuthToken(kept));
    }
};

TEST_F(AuthStoreKeptTest, ALinksTokenReplacesAKeptSignInOnlyOnceTheDeploymentAcceptsIt) {
    const auto offered = tokenExpiringAt(launch + 2h);
    for (const auto& [name, path] : keptPaths) {
        for (const bool accepted : {false, true}) {
            const auto authStore = startKeeping(path);
            std::vector<State> published;
            const auto observing =
                authStore->statePublisher().sink([&](const State& state) { published.push_back(state); });

            authStore->handleCallbackURL(url(callback(offered)), launch);
            // Runs main-actor work, so that on every path the link's check has been requested
            // before the assertions.
            mainActor.runUntilIdle();

            EXPECT_EQ(stored(), kept) << name << accepted << ": untouched before the answer";
            // The offered token is never published before the deployment answers, whatever the
            // path.
            EXPECT_EQ(std::ranges::count(published, State::signedIn(AuthToken(offered))), 0) << name << accepted;
            ASSERT_EQ(checkedTokens(), std::vector{offered}) << name << accepted;

            answerLatestCheck(accepted);
            // The kept token arrives only after the answer, so an accepted token must win over a
            // kept one read later.
            finishReading(path);

            EXPECT_EQ(authStore->state(), accepted ? State::signedIn(AuthToken(offered)) : keptState(path))
                << name << accepted;
            EXPECT_EQ(stored(), accepted ? offered : kept) << name << accepted;
            EXPECT_EQ(logged("Refused a sign-in: the deployment does not accept its token"), accepted ? 0u : 1u)
                << name << accepted;
            EXPECT_EQ(logged("Signed in"), accepted ? 1u : 0u) << name << accepted;
            EXPECT_FALSE(authStore->isRestoring()) << name << accepted;
        }
    }
}

// A deployment out of reach never answers, and one may fail without refusing: neither says anything of the token.
// The kept sign-in stays, one line asks the user to open the link again, and the next link is checked.
TEST_F(AuthStoreKeptTest, ALinkWhoseCheckGetsNoAnswerKeepsTheKeptSignInAndHoldsUpNoLaterLink) {
    const auto offered = tokenExpiringAt(launch + 2h);
    const auto later = tokenExpiringAt(launch + 3h);
    const std::string unchecked =
        "Could not check the sign-in link with the deployment; open the link again once Tidewell is connected";
    for (const bool timesOut : {true, false}) {
        for (const auto& [name, path] : keptPaths) {
            const auto authStore = startKeeping(path);
            authStore->handleCallbackURL(url(callback(offered)), launch);
            authStore->handleCallbackURL(url(callback(later)), launch);
            mainActor.runUntilIdle();
            // Just short of the check's deadline nothing is logged; both links came before any
            // time passed, so the later one waits behind the first.
            clock.advance(CallbackSignIn::checkDeadline - 1ms);
            EXPECT_EQ(logged(unchecked), 0u) << name << timesOut;
            const State before = authStore->state();
            const bool reading = authStore->isRestoring();

            // timesOut: the deadline passes first, and the late acceptance is then ignored;
            // otherwise the query fails outright.
            if (timesOut) {
                clock.advance(1ms);
                // An answer after the deadline counts for nothing.
                deployment->sessionQueries.front()->deliver(std::nullopt);
            } else
                deployment->sessionQueries.front()->fail(std::make_exception_ptr(std::runtime_error("Server error")));

            // Neither outcome changes the state or ends a restore still in progress.
            EXPECT_EQ(authStore->state(), before) << name << timesOut;
            EXPECT_EQ(authStore->isRestoring(), reading)
                << name << timesOut << ": still read until the keyring answers";
            EXPECT_EQ(stored(), kept) << name << timesOut;
            EXPECT_EQ(logged(unchecked), 1u) << name << timesOut;
            EXPECT_EQ(logged("Refused a sign-in: the deployment does not accept its token"), 0u) << name << timesOut;
            EXPECT_TRUE(deployment->sessionQueries.front()->cancelled) << name << timesOut << ": its connection closes";

            // The waiting later link is checked next, and its acceptance replaces the kept token
            // on every path.
            ASSERT_EQ(checkedTokens(), (std::vector{offered, later})) << name << timesOut << ": the later link";
            answerLatestCheck(true);
            mainActor.runUntilIdle();
            EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(later))) << name << timesOut;
            EXPECT_EQ(stored(), later) << name << timesOut;
        }
    }
}

// Taken at once with nothing kept, a token's confirmation that never comes holds up no later link either.
TEST_F(AuthStoreTest, AConfirmationThatNeverComesHoldsUpNoLaterLink) {
    const auto first = tokenExpiringAt(launch + 1h);
    const auto later = tokenExpiringAt(launch + 2h);
    const auto authStore = makeStore();
    authStore->handleCallbackURL(url(callback(first)), launch);
    authStore->handleCallbackURL(url(callback(later)), launch);
    ASSERT_EQ(checkedTokens(), std::vector{first});

    // At the deadline, the first token stays in use with nothing logged, and the later link's
    // check starts.
    clock.advance(CallbackSignIn::checkDeadline);

    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(first)));
    EXPECT_TRUE(log->messages().empty()) << "the sign-in stays in use, with nothing to open again";
    ASSERT_EQ(checkedTokens(), (std::vector{first, later}));
    answerLatestCheck(true);
    EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(later)));
}

// What a link claims reaches nobody before its check: no account-switch question (whose refusal shows an alert), and
// no "Please sign in again" while a kept sign-in stays.
TEST_F(AuthStoreKeptTest, NothingALinkClaimsIsShownBeforeItsCheck) {
    const auto otherAccount =
        testing::jwt(fmt::format(R"({{"exp":{},"iss":"{}","sub":"user_2"}})", epochSeconds(launch + 2h), tokenIssuer));
    for (const auto& [name, path] : keptPaths) {
        const auto authStore = startKeeping(path);
        // Refused while something blocks, as the guard does.
        int askedAboutTheLink = 0;
        // Only user_2, the link's subject, counts as an ask; every such ask is refused.
        authStore->refuseAccountSwitch = [&](const std::optional<std::string>& subject) {
            if (subject != "user_2") return false;
            ++askedAboutTheLink;
            return true;
        };

        authStore->handleCallbackURL(url(callback(otherAccount)), launch);
        mainActor.runUntilIdle();
        // No account-switch question comes for an unchecked link, nor after the deployment refuses
        // it.
        EXPECT_EQ(askedAboutTheLink, 0) << name << ": before the check";
        answerLatestCheck(false);
        EXPECT_EQ(askedAboutTheLink, 0) << name << ": refused";

        authStore->handleCallbackURL(url(callback(otherAccount)), launch);
        answerLatestCheck(true);
        mainActor.runUntilIdle();
        // The switch is asked about only once the deployment has accepted the link, and that ask
        // refuses it.
        EXPECT_EQ(askedAboutTheLink, 1) << name << ": accepted";

        finishReading(path);
        // Signed out, the accepted link's refusal shows.
        EXPECT_EQ(authStore->state(), path == Kept::refusedSince
                                          ? State::error(std::string{AuthStore::accountSwitchRefusedMessage})
                                          : keptState(path))
            << name;
        // On every path the refusal leaves the kept token in the keychain.
        EXPECT_EQ(stored(), kept) << name;
    }
}

TEST_F(AuthStoreKeptTest, ABadLinkWhileAKeptSignInIsInUseOrBeingReadLogsOneRefusalAndAsksNobodyToSignInAgain) {
    const struct {
        std::string token;
        std::string logged;
    } links[] = {
        {"opaque", "Refused a sign-in: its token cannot be used, since it has no expiry"},
        {tokenExpiringAt(launch - 1s), "Refused a sign-in: its token cannot be used, since it has expired"},
        {tokenExpiringAt(launch + 1h, "https://clerk.other.example"),
         "Refused a sign-in: its token cannot be used, since it came from another Tidewell environment"},
    };
    for (const auto& [name, path] : keptPaths) {
        if (path == Kept::refusedSince) continue;  // signed out: the link's message shows
        for (const auto& [token, line] : links) {
            const auto authStore = startKeeping(path);
            std::vector<State> published;
            const auto observing =
                authStore->statePublisher().sink([&](const State& state) { published.push_back(state); });

            // Three identical bad links at one instant give one log line and publish no error
            // while the kept sign-in stands.
            for (int link = 0; link < 3; ++link) authStore->handleCallbackURL(url(callback(token)), launch);
            finishReading(path);

            EXPECT_EQ(authStore->state(), keptState(path)) << name << line;
            EXPECT_EQ(
                std::ranges::count_if(
                    published, [](const State& state) { return std::holds_alternative<State::Error>(state.value); }),
                0)
                << name << line;
            EXPECT_EQ(logged(line), 1u) << name;
            EXPECT_EQ(loggedAskingToSignInAgain(), 0u) << name << line;
            EXPECT_EQ(stored(), kept) << name << line;
        }
    }
}

// A sign-out drops what waits for the deployment: its answer, when it comes, signs nobody in.
TEST_F(AuthStoreTest, ASignOutDropsTheTokensWaitingForTheDeployment) {
    store(tokenExpiringAt(launch + 1h));
    const auto authStore = makeStore();
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch + 2h))), launch);
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch + 3h))), launch);

    // The sign-out cancels the check in flight and drops the link waiting behind it.
    authStore->signOut();
    EXPECT_TRUE(deployment->sessionQueries.back()->cancelled);
    // A late acceptance of the cancelled check signs nobody in.
    deployment->sessionQueries.back()->deliver(std::nullopt);

    EXPECT_EQ(authStore->state(), State::signedOut());
    EXPECT_EQ(stored(), std::nullopt);
    // The waiting link never got a query of its own.
    EXPECT_EQ(deployment->sessionQueries.size(), 1u) << "the waiting one is never tried";
}

TEST_F(AuthStoreTest, SignOutForgetsTheToken) {
    store(tokenExpiringAt(launch + 1h));
    const auto authStore = makeStore();
    authStore->signIn();

    authStore->signOut();

    EXPECT_EQ(authStore->state(), State::signedOut());
    EXPECT_FALSE(authStore->isSignInPending());
    EXPECT_EQ(stored(), std::nullopt);
    // A fresh store over the same keychain finds no token.
    EXPECT_EQ(makeStore()->state(), State::signedOut()) << "the next launch";
}

TEST_F(AuthStoreTest, ASignOutTheKeychainRefusesIsReportedAndTheTokenStaysForTheNextLaunch) {
    const auto token = tokenExpiringAt(launch + 1h);
    store(token);
    const auto authStore = makeStore();
    keychain->refuse(KeychainCall::deleteItem, platform::errSecInteractionNotAllowed);

    authStore->signOut();

    EXPECT_EQ(
        authStore->state(),
        State::error("Tidewell could not sign out because the keychain kept the sign-in token. Please try again."));
    EXPECT_EQ(stored(), token);

    // Once the keychain allows the delete, a second sign-out succeeds.
    keychain->stopRefusing();
    authStore->signOut();
    EXPECT_EQ(authStore->state(), State::signedOut());
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(AuthStoreTest, AChangeRefusedWhenTheKeychainAnswersKeepsTheSignInAndPutsItsTokenBack) {
    // The guard let the change start, and refuses once the keychain has answered: something began to block meanwhile.
    const auto first = tokenExpiringAt(launch + 1h);
    const auto other =
        testing::jwt(fmt::format(R"({{"exp":{},"iss":"{}","sub":"user_2"}})", epochSeconds(launch + 2h), tokenIssuer));
    for (const bool switches : {true, false}) {
        keychain = std::make_shared<InMemoryKeychain>();
        store(first);
        const auto authStore = makeStore();
        int asked = 0;
        if (switches) {
            // Allowed when the link comes, refused once the keychain has saved its token.
            authStore->refuseAccountSwitch = [&](const std::optional<std::string>& subject) {
                EXPECT_EQ(subject, "user_2");
                // Returns false on the first ask, when the accepted link arrives, and true on the
                // second, after the keychain has saved the new token, so the store must undo the
                // save.
                return ++asked == 2;
            };
            authStore->handleCallbackURL(url(callback(other)), launch);
            answerLatestCheck(true);
        } else {
            // Asked only once, after the keychain's delete; returning true makes the store put the
            // token back.
            authStore->refuseSignOut = [&] { return ++asked == 1; };
            authStore->signOut();
        }

        EXPECT_EQ(asked, switches ? 2 : 1) << switches;
        EXPECT_EQ(authStore->state(), State::signedIn(AuthToken(first))) << switches;
        EXPECT_EQ(stored(), first) << switches << ": put back";
        // A fresh store over the same keychain restores the first token, which shows it was
        // written back.
        EXPECT_EQ(makeStore()->state(), State::signedIn(AuthToken(first))) << switches << ": the next launch";
    }
}

TEST_F(AuthStoreTest, BeforeAnyoneSignsInOrOutSinceTheStartEverySubjectsSignInIsAskedAbout) {
    // Whose block runs meanwhile (what the last account kept) only the asker knows.
    const auto user1 = tokenExpiringAt(launch + 1h);
    const auto user2 =
        testing::jwt(fmt::format(R"({{"exp":{},"iss":"{}","sub":"user_2"}})", epochSeconds(launch + 2h), tokenIssuer));
    const struct {
        const char* start;
        std::optional<std::string> storedToken;
        std::optional<platform::KeychainStatus> readRefused;
        bool signsOutFirst;
        std::vector<std::optional<std::string>> askedAbout;
    } cases[] = {
        {"no stored token", std::nullopt, std::nullopt, false, {"user_1", "user_2"}},
        {"an expired stored token", tokenExpiringAt(launch), std::nullopt, false, {"user_1", "user_2"}},
        {"the stored token not read yet", user1, platform::errSecInteractionNotAllowed, false, {"user_1", "user_2"}},
        {"user_1's stored token read", user1, std::nullopt, false, {"user_2"}},
        {"a sign-out since", user1, std::nullopt, true, {"user_2"}},
    };
    for (const auto& [start, storedToken, readRefused, signsOutFirst, askedAbout] : cases) {
        keychain = std::make_shared<InMemoryKeychain>();
        if (storedToken) store(*storedToken);
        if (readRefused) keychain->refuse(KeychainCall::copyMatching, *readRefused);
        const auto authStore = makeStore();
        if (signsOutFirst) authStore->signOut();
        // The account counts as known only once a stored token was actually read, or after a
        // sign-out; an expired token read and deleted, or one still unread, leaves it unknown.
        const bool accountKnown = (storedToken == user1 && !readRefused) || signsOutFirst;
        EXPECT_EQ(authStore->hasSignedInOrOutSinceStart(), accountKnown) << start;
        std::vector<std::optional<std::string>> asked;
        // Refuses every switch, so no link changes the account; each subject other than the known
        // account's is asked about.
        authStore->refuseAccountSwitch = [&](const std::optional<std::string>& subject) {
            asked.push_back(subject);
            return true;
        };

        for (const auto& token : {user1, user2}) {
            authStore->handleCallbackURL(url(callback(token)), launch);
            // acceptEveryToken accepts every open check, so each link reaches the account-switch
            // question.
            deployment->acceptEveryToken();
        }

        EXPECT_EQ(asked, askedAbout) << start;
        EXPECT_EQ(authStore->hasSignedInOrOutSinceStart(), accountKnown)
            << start << ": a refused sign-in signs nobody in";
    }
}

TEST(AuthStoreKeychainCalls, AHungCallHoldsUpNoSharedWorkAndTheNextCallWaitsForIt) {
    platform::MainActor mainActor;
    // The keychain executor gets a thread of its own, apart from the shared pool.
    const auto calls = AuthStore::KeychainCalls::ownThread(mainActor);
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    const auto started = std::make_shared<std::atomic<int>>(0);
    const auto firstStarted = std::make_shared<std::promise<void>>();
    // The first call blocks until answer is set, playing a keyring that hangs.
    boost::asio::post(calls.keychain, [answered, started, firstStarted] {
        ++*started;
        firstStarted->set_value();
        answered.wait();
    });
    const auto secondDone = std::make_shared<std::promise<void>>();
    boost::asio::post(calls.keychain, [started, secondDone] {
        ++*started;
        secondDone->set_value();
    });
    ASSERT_EQ(firstStarted->get_future().wait_for(20s), std::future_status::ready);

    // Every shared thread but one is taken by slow work of its own (a scan of the disk): the last one still serves.
    for (std::size_t busy = 2; busy < platform::ThreadPool::shared().threadCount(); ++busy)
        boost::asio::post(platform::sharedExecutor(), [answered] { answered.wait(); });
    const auto ran = std::make_shared<std::promise<void>>();
    boost::asio::post(platform::sharedExecutor(), [ran] { ran->set_value(); });
    EXPECT_EQ(ran->get_future().wait_for(20s), std::future_status::ready) << "shared work waits for a hung keyring";
    // The second keychain call has not started while the first hangs, so calls on this executor
    // run one at a time.
    EXPECT_EQ(*started, 1) << "one keychain call at a time";

    // Releasing the hang frees the keychain thread and the blocked pool threads, and the second
    // call then runs.
    answer.set_value();
    EXPECT_EQ(secondDone->get_future().wait_for(20s), std::future_status::ready);
}

TEST_F(AuthStoreTest, SignInOpensThePageOnceWhilePendingAndThePendingMarkLapsesAfterTwelveSeconds) {
    const auto authStore = makeStore();

    authStore->signIn();
    // A second signIn within 12 s opens nothing new.
    clock.advance(11s);
    authStore->signIn();

    EXPECT_EQ(opened, std::vector{signInPage});
    EXPECT_TRUE(authStore->isSignInPending());

    // The mark lapses exactly 12 s after the first signIn.
    clock.advance(1s);
    EXPECT_FALSE(authStore->isSignInPending());

    authStore->signIn();
    EXPECT_EQ(opened, (std::vector{signInPage, signInPage}));
    EXPECT_TRUE(authStore->isSignInPending());
}

TEST_F(AuthStoreTest, AnEarlierSignInsResetClearsTheMarkOfALaterOne) {
    const auto authStore = makeStore();
    std::vector<std::pair<std::chrono::seconds, bool>> marks;
    const auto subscription = authStore->isSignInPendingPublisher().sink([&](bool pending) {
        marks.emplace_back(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - launch), pending);
    });

    authStore->signIn();  // 0 s
    clock.advance(5s);
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch + 1h))), clock.now());  // 5 s
    clock.advance(3s);
    authStore->signIn();  // 8 s
    clock.advance(20s);

    // The first entry is the value given on subscription. The reset scheduled by the sign-in at 0
    // s fires at 12 s and clears the mark set at 8 s; nothing more is published by 28 s.
    EXPECT_EQ(marks, (std::vector<std::pair<std::chrono::seconds, bool>>{
                         {0s, false}, {0s, true}, {5s, false}, {8s, true}, {12s, false}}));
    EXPECT_EQ(opened.size(), 2u);
    // No timer remains after 28 s.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(AuthStoreTest, APendingResetOutlivingItsStoreDoesNothing) {
    auto authStore = makeStore();
    authStore->signIn();
    std::weak_ptr<AuthStore> weak = authStore;

    // The store is destroyed with its reset still scheduled; the timer must not keep it alive, as
    // weak.expired() checks.
    authStore.reset();
    clock.advance(12s);

    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(AuthStoreTest, EveryAssignmentPublishesAndANewObserverHearsTheCurrentState) {
    const auto token = tokenExpiringAt(launch + 1h);
    store(token);
    const auto authStore = makeStore();
    std::vector<State> states;
    const auto subscription = authStore->statePublisher().sink([&](const State& state) { states.push_back(state); });

    const auto renewed = tokenExpiringAt(launch + 2h);
    authStore->handleCallbackURL(url(callback(renewed)), launch);
    answerLatestCheck(true);
    authStore->signOut();
    // A second signOut, with nothing to change, still publishes signedOut again.
    authStore->signOut();

    // The first entry is the current state, handed to the new observer.
    EXPECT_EQ(states, (std::vector{State::signedIn(AuthToken(token)), State::signedIn(AuthToken(renewed)),
                                   State::signedOut(), State::signedOut()}));
}

TEST_F(AuthStoreTest, NoTokenReachesTheLog) {
    const auto token = tokenExpiringAt(launch + 1h);
    // The middle dot-separated segment of the token, its claims, is the part that must not appear
    // in any message.
    const auto payload = token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1);
    const auto authStore = makeStore();

    authStore->signIn();
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch + 1h, "https://clerk.other.example"))), launch);
    authStore->handleCallbackURL(url(callback(token)), launch);
    answerLatestCheck(true);
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch - 1h))), launch);
    keychain->refuse(KeychainCall::update, platform::errSecInteractionNotAllowed);
    authStore->handleCallbackURL(url(callback(tokenExpiringAt(launch + 2h))), launch);
    answerLatestCheck(true);
    keychain->refuse(KeychainCall::deleteItem, platform::errSecInteractionNotAllowed);
    authStore->signOut();

    const auto messages = log->messages();
    EXPECT_GE(messages.size(), 5u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.find(payload), std::string::npos) << message;
        // Callback URLs are kept out of the log too, since they carry the token.
        EXPECT_EQ(message.find("tidewell://"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace tidewell
