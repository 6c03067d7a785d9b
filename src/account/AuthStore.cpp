#include "account/AuthStore.h"

#include "account/AuthCallbackParser.h"
#include "account/Configuration.h"
#include "account/KeychainAuthTokenStore.h"
#include "account/OpenURLWithWorkspace.h"
#include "platform/security/SecretServiceKeychain.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tidewell {
namespace {

// The first check the token fails, as the message the user sees.
std::optional<std::string_view> rejection(const AuthToken& token, platform::Instant now,
                                          const std::optional<platform::URL>& expectedIssuerURL) {
    if (!token.expiresAt) return AuthStore::missingExpirationMessage;
    if (*token.expiresAt <= now) return AuthStore::expiredMessage;
    if (expectedIssuerURL && !token.issuerURL) return AuthStore::missingIssuerMessage;
    if (!issuerMatches(token, expectedIssuerURL)) return AuthStore::otherEnvironmentMessage;
    return std::nullopt;
}

std::chrono::nanoseconds nanoseconds(std::uint64_t count) {
    constexpr auto longest = static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max());
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(std::min(count, longest)));
}

}  // namespace

AuthStore::AuthStore(platform::URL signInURL, std::unique_ptr<AuthTokenStoring> tokenStore,
                     std::optional<platform::URL> expectedIssuerURL, std::uint64_t signInPendingResetDelayNanoseconds,
                     OpenURL openURL, platform::Clock& clock, platform::Logger logger)
    : signInURL_(std::move(signInURL)),
      openURL_(std::move(openURL)),
      tokenStore_(std::move(tokenStore)),
      expectedIssuerURL_(std::move(expectedIssuerURL)),
      signInPendingResetDelayNanoseconds_(signInPendingResetDelayNanoseconds),
      clock_(clock),
      logger_(std::move(logger)) {}

std::shared_ptr<AuthStore> AuthStore::create(platform::URL signInURL, std::unique_ptr<AuthTokenStoring> tokenStore,
                                             platform::Instant now, std::optional<platform::URL> expectedIssuerURL,
                                             std::uint64_t signInPendingResetDelayNanoseconds, OpenURL openURL,
                                             platform::Clock& clock, platform::Logger logger) {
    std::shared_ptr<AuthStore> store(new AuthStore(std::move(signInURL), std::move(tokenStore),
                                                   std::move(expectedIssuerURL), signInPendingResetDelayNanoseconds,
                                                   std::move(openURL), clock, std::move(logger)));
    store->state_ = restoredState(*store->tokenStore_, now, store->expectedIssuerURL_);
    return store;
}

const std::shared_ptr<AuthStore>& AuthStore::shared(platform::MainActor& mainActor, platform::Clock& mainClock) {
    static const auto store = create(
        resolveSignInURL(),
        std::make_unique<KeychainAuthTokenStore>(std::make_shared<platform::SecretServiceKeychain>(),
                                                 std::string{KeychainAuthTokenStore::appService},
                                                 std::string{KeychainAuthTokenStore::appAccount}),
        mainClock.now(), resolveExpectedIssuerURL(), sharedSignInPendingResetDelayNanoseconds,
        [&mainActor](const platform::URL& url) { openURLWithWorkspace(mainActor, url); }, mainClock,
        platform::Logger{std::string{platform::tidewellLogSubsystem}, "AuthStore"});
    return store;
}

AuthStore::State AuthStore::restoredState(AuthTokenStoring& tokenStore, platform::Instant now,
                                          const std::optional<platform::URL>& expectedIssuerURL) {
    const auto stored = tokenStore.load();
    if (!stored || !*stored) return State::signedOut();
    AuthToken token(**stored);
    if (rejection(token, now, expectedIssuerURL)) {
        // A token that can never be used again is of no use in the keychain either.
        (void)tokenStore.deleteToken();
        return State::signedOut();
    }
    return State::signedIn(std::move(token));
}

const AuthToken* AuthStore::token() const {
    const auto* signedIn = std::get_if<State::SignedIn>(&state_->value);
    return signedIn ? &signedIn->token : nullptr;
}

void AuthStore::signIn() {
    if (*isSignInPending_) return;
    isSignInPending_ = true;
    openURL_(signInURL_);
    const auto id = nextPendingResetId_++;
    pendingResets_.emplace(
        id, clock_.schedule(nanoseconds(signInPendingResetDelayNanoseconds_), [weakStore = weak_from_this(), id] {
            const auto store = weakStore.lock();
            if (!store) return;
            store->pendingResets_.erase(id);
            if (*store->isSignInPending_) store->isSignInPending_ = false;
        }));
}

void AuthStore::handleCallbackURL(const platform::URL& url, platform::Instant now) {
    isSignInPending_ = false;
    const auto token = AuthCallbackParser::parse(url);
    if (!token) return fail(unreadableCallbackMessage);
    if (const auto message = rejection(*token, now, expectedIssuerURL_)) return fail(*message);
    if (const AuthToken* current = this->token();
        current && current->userInfo.subject != token->userInfo.subject && refuseAccountSwitch && refuseAccountSwitch())
        return fail(accountSwitchRefusedMessage);
    if (const auto saved = tokenStore_->save(token->rawValue); !saved) {
        logger_.error("Could not save the sign-in token: keychain status {}", platform::Public{saved.error().status});
        state_ = State::error(std::string{saveFailedMessage});
        return;
    }
    logger_.info("Signed in");
    state_ = State::signedIn(*token);
}

void AuthStore::signOut() {
    const auto deleted = tokenStore_->deleteToken();
    isSignInPending_ = false;
    if (!deleted) {
        logger_.error("Could not delete the sign-in token: keychain status {}",
                      platform::Public{deleted.error().status});
        state_ = State::error(std::string{signOutFailedMessage});
        return;
    }
    logger_.info("Signed out");
    state_ = State::signedOut();
}

void AuthStore::fail(std::string_view message) {
    logger_.notice("Sign-in callback refused: {}", platform::Public{message});
    if (token()) return;
    state_ = State::error(std::string{message});
}

}  // namespace tidewell
