/*
 * Keeps the app's sign-in state: it restores a stored token from the keychain at start, takes
 * tokens from callback URLs, saves or deletes them in the keychain, and signs out. Keychain work
 * goes through callKeychain, which runs the call on the keychain executor and its answer on the
 * main actor, or runs both in place when there are no KeychainCalls. A callback token passes the
 * parser and the rejection checks, then goes to CallbackSignIn, which reaches the store only
 * through the hooks create installs. Restores are numbered so only the latest read's answer
 * counts, and endRestore makes any read under way stale. storedToken_ tracks what the keychain
 * holds, so a change refused after it took effect can be put back.
 */
#include "account/AuthStore.h"

#include "account/AuthCallbackParser.h"
#include "account/Configuration.h"
#include "account/ConvexFocusSessionClient.h"
#include "account/KeychainAuthTokenStore.h"
#include "account/OpenURLWithWorkspace.h"
#include "platform/async/MainActorAssertion.h"
#include "platform/async/RunElsewhere.h"
#include "platform/security/SecretServiceKeychain.h"
#include "sync/client/app/ErrorDescription.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tidewell {
namespace {

// The first check a token fails: the message the user sees, and what the log says of it.
struct Rejection {
    // Both views point at string literals or static constants, so a Rejection may outlive the call
    // that made it.
    std::string_view message;
    std::string_view logged;
};

// Runs the checks in a fixed order: expiry present, expiry not past, issuer present when one is
// expected, issuer matching. It returns the first failure, or nullopt when the token passes them
// all.
std::optional<Rejection> rejection(const AuthToken& token, platform::Instant now,
                                   const std::optional<platform::URL>& expectedIssuerURL) {
    if (!token.expiresAt) return Rejection{AuthStore::missingExpirationMessage, "it has no expiry"};
    // A token that expires exactly at `now` counts as expired, since the test is <=.
    if (*token.expiresAt <= now) return Rejection{AuthStore::expiredMessage, "it has expired"};
    // Without an expected issuer, a token that lacks one passes this check.
    if (expectedIssuerURL && !token.issuerURL) return Rejection{AuthStore::missingIssuerMessage, "it has no issuer"};
    if (!issuerMatches(token, expectedIssuerURL))
        return Rejection{AuthStore::otherEnvironmentMessage, "it came from another Tidewell environment"};
    return std::nullopt;
}

// Clamps an unsigned count at the largest signed rep so that a huge delay cannot wrap to a
// negative duration. For example, UINT64_MAX becomes the rep's maximum (about 292 years for a
// 64-bit rep).
std::chrono::nanoseconds nanoseconds(std::uint64_t count) {
    constexpr auto longest = static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max());
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(std::min(count, longest)));
}

// Wraps a synchronous store call as a coroutine so that runElsewhere can run it on another
// executor. The shared_ptr keeps the token store alive for the call even if the AuthStore is
// destroyed first.
template <class Result>
boost::asio::awaitable<Result> callOn(std::shared_ptr<AuthTokenStoring> tokenStore,
                                      std::function<Result(AuthTokenStoring&)> call) {
    co_return call(*tokenStore);
}

// Runs `call` on `where`, then hands its result to `answer` only while the AuthStore still exists.
// If the store is gone, the result is dropped.
template <class Result>
boost::asio::awaitable<void> callElsewhere(std::weak_ptr<AuthStore> weakStore,
                                           std::shared_ptr<AuthTokenStoring> tokenStore,
                                           boost::asio::any_io_executor where,
                                           std::function<Result(AuthTokenStoring&)> call,
                                           std::function<void(AuthStore&, Result)> answer) {
    auto result = co_await platform::runElsewhere(std::move(where), callOn(std::move(tokenStore), std::move(call)));
    if (const auto store = weakStore.lock()) answer(*store, std::move(result));
}

}  // namespace

// Without KeychainCalls, both the call and its answer finish before callKeychain returns. create
// relies on this to have read the token before it returns.
template <class Result>
void AuthStore::callKeychain(std::function<Result(AuthTokenStoring&)> call,
                             std::function<void(AuthStore&, Result)> answer) {
    if (!keychainCalls_) return answer(*this, call(*tokenStore_));
    // The coroutine is detached, so nothing waits for it or cancels it. The weak pointer is what
    // keeps a late answer from reaching a destroyed store.
    boost::asio::co_spawn(
        keychainCalls_->mainActor,
        callElsewhere(weak_from_this(), tokenStore_, keychainCalls_->keychain, std::move(call), std::move(answer)),
        boost::asio::detached);
}

// Turns a keychain status into the user-facing reason. Any status not listed here falls back to
// the no-keyring text.
std::string_view AuthStore::notKeptReason(platform::KeychainStatus status) {
    switch (status) {
        case platform::errSecInteractionNotAllowed:
            return lockedKeyringReason;
        case platform::errSecNoDefaultKeychain:
            return noDefaultKeyringReason;
        case platform::errSecNoAnswer:
            return silentKeyringReason;
        default:
            return noKeyringReason;
    }
}

std::string AuthStore::signInPageNotOpenedMessage(std::string_view address) {
    return fmt::format("Tidewell could not open the sign-in page in a browser. Open {} in one to sign in.", address);
}

// Private, so stores are built through create, which also wires the hooks and starts the restore.
// logger_ is declared before refusals_, so it copies `logger` before refusals_ moves it. `clock`
// must outlive the store, since clock_ and the lambda both hold it by reference.
AuthStore::AuthStore(platform::URL signInURL, std::unique_ptr<AuthTokenStoring> tokenStore,
                     std::shared_ptr<const FocusSessionObserving> deployment,
                     std::optional<platform::URL> expectedIssuerURL, std::uint64_t signInPendingResetDelayNanoseconds,
                     OpenURL openURL, platform::Clock& clock, platform::Logger logger,
                     std::optional<KeychainCalls> keychainCalls)
    : signInURL_(std::move(signInURL)),
      openURL_(std::move(openURL)),
      tokenStore_(std::move(tokenStore)),
      callbackSignIn_(CallbackSignIn::create(std::move(deployment), clock, logger)),
      keychainCalls_(std::move(keychainCalls)),
      expectedIssuerURL_(std::move(expectedIssuerURL)),
      signInPendingResetDelayNanoseconds_(signInPendingResetDelayNanoseconds),
      clock_(clock),
      logger_(logger),
      refusals_(std::move(logger),
                [&clock] { return std::chrono::steady_clock::time_point(clock.now().time_since_epoch()); }) {}

std::shared_ptr<AuthStore> AuthStore::create(platform::URL signInURL, std::unique_ptr<AuthTokenStoring> tokenStore,
                                             std::shared_ptr<const FocusSessionObserving> deployment,
                                             platform::Instant now, std::optional<platform::URL> expectedIssuerURL,
                                             std::uint64_t signInPendingResetDelayNanoseconds, OpenURL openURL,
                                             platform::Clock& clock, platform::Logger logger,
                                             std::optional<KeychainCalls> keychainCalls) {
    // Uses new rather than make_shared because the constructor is private.
    std::shared_ptr<AuthStore> store(new AuthStore(
        std::move(signInURL), std::move(tokenStore), std::move(deployment), std::move(expectedIssuerURL),
        signInPendingResetDelayNanoseconds, std::move(openURL), clock, std::move(logger), std::move(keychainCalls)));
    // The hooks capture only weak pointers, so the CallbackSignIn the store owns does not keep the
    // store alive through a cycle.
    CallbackSignIn& callbacks = *store->callbackSignIn_;
    const std::weak_ptr<AuthStore> weakStore = store;
    // A token in the keychain is kept even when refused since: a start without the deployment enforces for it.
    callbacks.keepsSignIn = [weakStore] {
        const auto owner = weakStore.lock();
        // True while a sign-in is in use, the stored token is unread, or the keychain holds a
        // token for this store. A destroyed store keeps nothing.
        return owner && (owner->signInInUseOrUnread() || owner->storedToken_);
    };
    callbacks.take = [weakStore](const AuthToken& token, bool accepted) {
        if (const auto owner = weakStore.lock()) owner->keepCallbackToken(token, accepted);
    };
    callbacks.confirmed = [weakStore](const AuthToken& token, CallbackSignIn::Answer answer) {
        if (const auto owner = weakStore.lock()) owner->deploymentConfirmed(token, answer);
    };
    callbacks.refused = [weakStore] {
        const auto owner = weakStore.lock();
        // A refusal while a sign-in is in use or still being read leaves the state as it is.
        if (owner && !owner->signInInUseOrUnread()) owner->state_ = State::error(std::string{refusedTokenMessage});
    };
    // The read starts here rather than in the constructor because weak_from_this is empty until
    // the shared_ptr exists.
    store->readStoredToken(now);
    return store;
}

// A function-local static: one single-threaded pool for the whole process, made on the first call
// and shared by every KeychainCalls returned. Keychain calls therefore run one at a time.
AuthStore::KeychainCalls AuthStore::KeychainCalls::ownThread(platform::MainActor& mainActor) {
    static boost::asio::thread_pool keychainThread(1);
    return KeychainCalls{mainActor.context().get_executor(), keychainThread.get_executor()};
}

// Later calls return the same store and ignore their arguments. The open-URL lambda holds
// mainActor by reference, so the first caller's actor must live as long as the store.
const std::shared_ptr<AuthStore>& AuthStore::shared(platform::MainActor& mainActor, platform::Clock& mainClock) {
    static const auto store = create(
        resolveSignInURL(),
        std::make_unique<KeychainAuthTokenStore>(std::make_shared<platform::SecretServiceKeychain>(),
                                                 std::string{KeychainAuthTokenStore::appService},
                                                 std::string{KeychainAuthTokenStore::appAccount}),
        std::make_shared<ConvexFocusSessionClient>(resolveBackendDeploymentURL(), mainActor, mainClock),
        mainClock.now(), resolveExpectedIssuerURL(), sharedSignInPendingResetDelayNanoseconds,
        [&mainActor](const platform::URL& url, std::function<void()> failed) {
            openURLWithWorkspace(mainActor, url, std::move(failed));
        },
        mainClock, platform::Logger{std::string{platform::tidewellLogSubsystem}, "AuthStore"},
        KeychainCalls::ownThread(mainActor));
    return store;
}

AuthStore::State AuthStore::restoredState(AuthTokenStoring& tokenStore, platform::Instant now,
                                          const std::optional<platform::URL>& expectedIssuerURL) {
    // Drops the unreadable status and the rejection reason for callers that need only the state.
    return restore(tokenStore, now, expectedIssuerURL).state;
}

AuthStore::Restored AuthStore::restore(AuthTokenStoring& tokenStore, platform::Instant now,
                                       const std::optional<platform::URL>& expectedIssuerURL) {
    const auto stored = tokenStore.load();
    // A failed load reports signed out together with the keychain status, which makes
    // finishRestore read again.
    if (!stored) return {State::signedOut(), stored.error().status};
    // A load that succeeds but finds no token is a real signed-out answer.
    if (!*stored) return {State::signedOut(), std::nullopt};
    AuthToken token(**stored);
    // A rejected token is deleted and its log text returned. The delete's result is ignored, so a
    // failed delete leaves the token to be rejected again at the next read.
    if (const auto rejected = rejection(token, now, expectedIssuerURL)) {
        // A token that can never be used again is of no use in the keychain either.
        (void)tokenStore.deleteToken();
        return {State::signedOut(), std::nullopt, rejected->logged};
    }
    return {State::signedIn(std::move(token)), std::nullopt};
}

void AuthStore::readStoredToken(platform::Instant now) {
    // Each read takes a fresh number. If endRestore has since moved the counter from 1 to 2, an
    // answer tagged 1 is ignored.
    const auto attempt = ++restoreAttempt_;
    callKeychain<Restored>(
        [now, issuer = expectedIssuerURL_](AuthTokenStoring& store) { return restore(store, now, issuer); },
        [attempt](AuthStore& store, Restored restored) { store.finishRestore(attempt, std::move(restored)); });
}

void AuthStore::finishRestore(std::uint64_t attempt, Restored restored) {
    // Ignored once a sign-in or sign-out has ended the restore, or once a newer read has started.
    if (!restoring_ || attempt != restoreAttempt_) return;
    // A keyring that could not give the token and then answers without one is
    // another keyring (a stand-in the bus started, a reset one), not a sign-out.
    // One that gives a token no longer valid has answered all the same.
    const bool lostAfterFailure = !restored.unreadable && !restored.rejected && lastUnreadable_ &&
                                  !std::holds_alternative<State::SignedIn>(restored.state.value);
    // A keyring that answers with no token after an earlier failure is treated as unreadable with
    // errSecItemNotFound and read again, rather than published as signed out.
    if (const auto status = lostAfterFailure ? platform::errSecItemNotFound : restored.unreadable) {
        // A locked, stopped or silent keyring says nothing of whether the user signed out: read again until it
        // answers, logging only what changed.
        if (status != lastUnreadable_)
            logger_.notice("Could not read the sign-in token, since {}; reading it again until the keyring answers",
                           platform::Public{platform::keychainStatusDescription(*status)});
        // Remembering the status lets a later failure log only when the status changes.
        lastUnreadable_ = status;
        // The retry holds only a weak pointer and checks restoring_ again, so a store that a
        // sign-in or sign-out ended meanwhile does not read again.
        restoreRetry_ = clock_.schedule(nextRestoreDelay_, [weakStore = weak_from_this()] {
            if (const auto store = weakStore.lock(); store && store->restoring_)
                store->readStoredToken(platform::Instant(store->clock_.now()));
        });
        // Doubles the delay for the next failure, up to the cap: 1, 2, 4, 8, 16, 32 seconds, then
        // 60 seconds from the seventh retry on.
        nextRestoreDelay_ = std::min<std::chrono::nanoseconds>(nextRestoreDelay_ * 2, longestRestoreRetryDelay);
        return;
    }
    // Logs why the start is signed out, or that a read worked after earlier failures.
    if (restored.rejected)
        logger_.notice(
            "Starting signed out: the stored sign-in token cannot be used, since {}; deleted it from the "
            "keychain",
            platform::Public{*restored.rejected});
    else if (lastUnreadable_)
        logger_.notice("Read the sign-in token once the keyring answered");
    // From here the answer is final: restoring_ ends, the attempt counter moves on and the retry
    // handle is cleared.
    endRestore();
    // Tidewell keeps no token whose sign-in it refuses, so another account's token while the last one's kept block
    // runs was put in the keyring behind its back: refused, and not kept, as that sign-in would be.
    if (const auto* signedIn = std::get_if<State::SignedIn>(&restored.state.value);
        signedIn && switchRefused(signedIn->token)) {
        logger_.notice(
            "Starting signed out: the stored sign-in token is another account's, refused while the last "
            "account's kept focus session or routine blocks; deleted it from the keychain");
        // No token has been recorded yet at this point, so putBackStoredToken deletes the refused
        // one from the keychain.
        putBackStoredToken();
        restored.state = State::signedOut();
    }
    // Only a signed-in restore records the subject and counts as a sign-in since start. A
    // signed-out restore leaves hasSignedInOrOut_ false, so the first callback sign-in is still
    // asked about.
    if (const auto* signedIn = std::get_if<State::SignedIn>(&restored.state.value)) {
        lastSubject_ = signedIn->token.userInfo.subject;
        hasSignedIn_ = true;
        hasSignedInOrOut_ = true;
        storedToken_ = signedIn->token.rawValue;
    }
    // Published also when signed out, as the answer that ends the restore.
    state_ = std::move(restored.state);
}

void AuthStore::endRestore() {
    restoring_ = false;
    // Moving the counter on makes any read already under way answer with a stale number.
    ++restoreAttempt_;
    restoreRetry_ = platform::Cancellable{};
}

const AuthToken* AuthStore::token() const {
    // Null unless the state is signed in. An error state holds no token, even though lastSubject_
    // survives it.
    const auto* signedIn = std::get_if<State::SignedIn>(&state_->value);
    return signedIn ? &signedIn->token : nullptr;
}

void AuthStore::signIn() {
    platform::assertOnMainActor();
    // Repeated calls open one page until the callback, the open failure or the reset clears the
    // mark.
    if (*isSignInPending_) return;
    isSignInPending_ = true;
    openURL_(signInURL_, [weakStore = weak_from_this()] {
        const auto store = weakStore.lock();
        if (!store) return;
        // The page's address holds no secret: the user may open it by hand.
        const std::string address = store->signInURL_.absoluteString();
        store->logger_.error("Could not open the sign-in page; open {} in a browser to sign in",
                             platform::Public{address});
        store->isSignInPending_ = false;
        // An open failure becomes an error state only when nobody is signed in.
        if (!store->token()) store->state_ = State::error(signInPageNotOpenedMessage(address));
    });
    // Each reset is kept in pendingResets_ under its own id until it runs and erases its own
    // entry.
    const auto id = nextPendingResetId_++;
    pendingResets_.emplace(
        id, clock_.schedule(nanoseconds(signInPendingResetDelayNanoseconds_), [weakStore = weak_from_this(), id] {
            const auto store = weakStore.lock();
            if (!store) return;
            store->pendingResets_.erase(id);
            // Writes only when still pending, which avoids setting the published flag to the value
            // it already has.
            if (*store->isSignInPending_) store->isSignInPending_ = false;
        }));
}

void AuthStore::handleCallbackURL(const platform::URL& url, platform::Instant now) {
    platform::assertOnMainActor();
    // Every callback clears the pending mark, even one that cannot be read.
    isSignInPending_ = false;
    auto token = AuthCallbackParser::parse(url);
    // Both parser errors lead to the same unreadable-callback message.
    if (!token) return fail(unreadableCallbackMessage);
    if (const auto rejected = rejection(*token, now, expectedIssuerURL_))
        return fail(rejected->message, rejected->logged);
    // A callback carrying the token text already signed in changes nothing.
    if (const AuthToken* held = this->token(); held && held->rawValue == token->rawValue) return;
    // CallbackSignIn decides from here and reaches this store only through the hooks set in
    // create.
    callbackSignIn_->offer(std::move(*token));
}

// Every path out of a take ends either in finish or, for a token taken before the deployment's
// word, in signedIn.
void AuthStore::keepCallbackToken(const AuthToken& token, bool accepted) {
    // Asked only now: what a link claims is shown to nobody before a kept sign-in's deployment has accepted it.
    if (switchRefused(token)) {
        fail(accountSwitchRefusedMessage);
        return callbackSignIn_->finish();
    }
    // Counts saves in flight. The wait notice fires after keychainWaitNoticeDelay only if a save
    // is still open, and it is cleared when the count returns to zero.
    ++savesUnderWay_;
    keychainWaitNotice_ = clock_.schedule(keychainWaitNoticeDelay, [weakStore = weak_from_this()] {
        const auto store = weakStore.lock();
        if (!store || store->savesUnderWay_ == 0) return;
        store->logger_.notice("Waiting for the keyring to keep the sign-in token");
        store->isWaitingForKeychain_ = true;
    });
    callKeychain<KeychainResult>([raw = token.rawValue](AuthTokenStoring& store) { return store.save(raw); },
                                 [token, accepted](AuthStore& store, KeychainResult saved) {
                                     // Decremented before the checks, so every answer, refused or
                                     // not, closes its save.
                                     if (--store.savesUnderWay_ == 0) {
                                         store.keychainWaitNotice_ = platform::Cancellable{};
                                         if (*store.isWaitingForKeychain_) store.isWaitingForKeychain_ = false;
                                     }
                                     // Something may have begun to block while the keychain took its time.
                                     if (store.switchRefused(token)) {
                                         // Only a save that took effect needs undoing: the
                                         // previous token goes back, or this one is deleted.
                                         if (saved) store.putBackStoredToken();
                                         store.fail(accountSwitchRefusedMessage);
                                         return store.callbackSignIn_->finish();
                                     }
                                     store.finishSignIn(token, saved, accepted);
                                 });
}

void AuthStore::deploymentConfirmed(const AuthToken& checked, CallbackSignIn::Answer answer) {
    const AuthToken* current = token();
    const bool stillSignedIn = current && current->rawValue == checked.rawValue;
    // "Signed in" is logged only if the checked token is still the one in use. A refusal goes to
    // tokenRefused, which repeats that check, and no answer does nothing.
    if (stillSignedIn && answer == CallbackSignIn::Answer::accepted) logger_.info("Signed in");
    // No answer says nothing of the token: the stores' own queries tell.
    if (answer == CallbackSignIn::Answer::refused) tokenRefused(checked);
}

bool AuthStore::switchRefused(const AuthToken& candidate) const {
    const auto& subject = candidate.userInfo.subject;
    // Another account means a subject different from the last signed-in one, or any subject before
    // anyone has signed in or out since start. After a sign-out with no sign-in since, no switch
    // is asked about. Without a handler, nothing is refused.
    const bool another = hasSignedIn_ ? lastSubject_ != subject : !hasSignedInOrOut_;
    return another && refuseAccountSwitch && refuseAccountSwitch(subject);
}

void AuthStore::finishSignIn(AuthToken token, const KeychainResult& saved, bool accepted) {
    platform::assertOnMainActor();
    // Three outcomes. When saved, the token is recorded as stored. When the keychain is
    // unavailable, the user is signed in for this run only and storedToken_ is left as it was. Any
    // other failure gives an error state and finishes without signing in.
    if (saved) {
        if (accepted) logger_.info("Signed in");
        storedToken_ = token.rawValue;
    } else if (platform::isKeychainUnavailable(saved.error().status)) {
        // Many Linux desktops run no keyring: that is the platform lacking a keychain, not a failed save.
        logger_.notice("Signed in for this run only: the sign-in token cannot be kept, since {}",
                       platform::Public{platform::keychainStatusDescription(saved.error().status)});
        if (tokenNotKept) tokenNotKept(notKeptReason(saved.error().status));
    } else {
        logger_.error("Could not save the sign-in token: {}",
                      platform::Public{platform::keychainStatusDescription(saved.error().status)});
        state_ = State::error(std::string{saveFailedMessage});
        return callbackSignIn_->finish();
    }
    // A sign-in ends any restore that is still reading or waiting to retry.
    endRestore();
    lastSubject_ = token.userInfo.subject;
    hasSignedIn_ = true;
    hasSignedInOrOut_ = true;
    state_ = State::signedIn(std::move(token));
    // An accepted token is finished here. Otherwise CallbackSignIn is told that the token was
    // signed in ahead of the deployment's answer.
    if (accepted) return callbackSignIn_->finish();
    // Taken at once: "Signed in" waits for the deployment's word.
    callbackSignIn_->signedIn();
}

void AuthStore::signOut() {
    platform::assertOnMainActor();
    isSignInPending_ = false;
    // The pending mark and the offer are dropped at once. The state changes only when the keychain
    // answers.
    callbackSignIn_->drop();
    callKeychain<KeychainResult>([](AuthTokenStoring& store) { return store.deleteToken(); },
                                 [](AuthStore& store, KeychainResult deleted) { store.finishSignOut(deleted); });
}

void AuthStore::finishSignOut(const KeychainResult& deleted) {
    platform::assertOnMainActor();
    // Something may have begun to block while the keychain took its time.
    if (refuseSignOut && refuseSignOut()) {
        logger_.notice("Refused a sign-out that took effect while Tidewell was blocking");
        // The delete took effect, so the kept token is stored again, and the state and subject
        // stay as they were.
        if (deleted) putBackStoredToken();
        return;
    }
    // With no keyring at all, nothing can have been kept.
    if (!deleted && deleted.error().status != platform::errSecNotAvailable) {
        // errSecNotAvailable is not reported as a failure: with no keyring, nothing was stored.
        logger_.error("Could not delete the sign-in token: {}",
                      platform::Public{platform::keychainStatusDescription(deleted.error().status)});
        // lastSubject_ and storedToken_ stay, so the account still counts as the last one signed
        // in.
        state_ = State::error(std::string{signOutFailedMessage});
        return;
    }
    logger_.info("Signed out");
    endRestore();
    // Together with hasSignedIn_ false and hasSignedInOrOut_ true, this means no later sign-in
    // counts as a switch.
    lastSubject_.reset();
    hasSignedIn_ = false;
    hasSignedInOrOut_ = true;
    storedToken_.reset();
    state_ = State::signedOut();
}

void AuthStore::putBackStoredToken() {
    // Either branch fires without waiting on anything. A failed delete is not reported.
    if (!storedToken_) {
        // Nothing was kept before: the new token must not outlive its refusal either.
        callKeychain<KeychainResult>([](AuthTokenStoring& store) { return store.deleteToken(); },
                                     [](AuthStore&, KeychainResult) {});
        return;
    }
    callKeychain<KeychainResult>(
        [raw = *storedToken_](AuthTokenStoring& store) { return store.save(raw); },
        [](AuthStore& store, KeychainResult saved) {
            // A failed re-save is only logged, and storedToken_ is left as it was.
            if (!saved)
                store.logger_.error("Could not store the sign-in token again: {}",
                                    platform::Public{platform::keychainStatusDescription(saved.error().status)});
        });
}

void AuthStore::tokenRefused(const AuthToken& refused) {
    platform::assertOnMainActor();
    const AuthToken* current = token();
    // A stale refusal for a token that was replaced or signed out is dropped.
    if (!current || current->rawValue != refused.rawValue) return;
    // The stored token stays: a start without the deployment still enforces
    // for its subject, and the next answer from the deployment asks again.
    logger_.error("The deployment refuses the sign-in token; asking the user to sign in again");
    // The sign-in flags and lastSubject_ are kept, so a later sign-in of another subject still
    // counts as a switch.
    state_ = State::error(std::string{refusedTokenMessage});
}

void AuthStore::fail(std::string_view message, std::string_view reason) {
    // Kinds without variable parts, one line a second each: a flood of links must not flood the log. A sign-in in use
    // or unread stays, so the line asks nobody to sign in again.
    const bool stays = signInInUseOrUnread();
    // The logged line carries the reason only when the state stays; otherwise it carries the user
    // message. For example, an expired link while signed in logs "a sign-in: its token cannot be
    // used, since it has expired" and keeps the session.
    refusals_.refused(stays && !reason.empty() ? fmt::format("a sign-in: its token cannot be used, since {}", reason)
                                               : fmt::format("a sign-in: {}", message));
    if (stays) return;
    state_ = State::error(std::string{message});
}

}  // namespace tidewell
