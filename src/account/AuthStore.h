#pragma once

#include "account/AuthToken.h"
#include "account/AuthTokenStoring.h"
#include "account/CallbackSignIn.h"
#include "account/FocusSessionObserving.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/Instant.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"
#include "platform/logging/RefusalLog.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell {

// Whether the user is signed in: signs in through the browser, checks the
// token the callback brings, keeps it in the keychain, restores it at launch
// and signs out. Confined to the main actor.
//
// Callbacks' tokens come in through a `CallbackSignIn`: one at a time, and
// checked with the deployment before they replace a kept sign-in.
class AuthStore final : public platform::ObservableObject, public std::enable_shared_from_this<AuthStore> {
public:
    struct State {
        struct SignedIn {
            AuthToken token;
            bool operator==(const SignedIn&) const = default;
        };
        struct Error {
            std::string message;
            bool operator==(const Error&) const = default;
        };
        struct SignedOut {
            bool operator==(const SignedOut&) const = default;
        };

        std::variant<SignedIn, Error, SignedOut> value = SignedOut{};

        static State signedIn(AuthToken token) { return {SignedIn{std::move(token)}}; }
        static State error(std::string message) { return {Error{std::move(message)}}; }
        static State signedOut() { return {SignedOut{}}; }

        bool operator==(const State&) const = default;
    };

    // Opens the URL in the user's browser; calls `failed` (on the main actor) when it could not.
    using OpenURL = std::function<void(const platform::URL&, std::function<void()> failed)>;

    // Where keychain calls run, in order and off the main actor, and the main
    // actor their answers come back to. Without them, calls run in place.
    struct KeychainCalls {
        boost::asio::any_io_executor mainActor;
        boost::asio::any_io_executor keychain;

        // To `mainActor`, from a thread of the keychain's own, one for the
        // process: a hung keyring holds a call for a D-Bus timeout (about
        // 25 s) or two, so calls run there one at a time and hold up none of
        // the shared pool's work.
        static KeychainCalls ownThread(platform::MainActor& mainActor);
    };

    static constexpr std::string_view unreadableCallbackMessage = "Tidewell could not read the sign-in callback.";
    static constexpr std::string_view missingExpirationMessage =
        "The sign-in token is missing an expiration. Please sign in again.";
    static constexpr std::string_view expiredMessage = "The sign-in token has expired. Please sign in again.";
    static constexpr std::string_view missingIssuerMessage =
        "The sign-in token is missing an issuer. Please sign in again.";
    static constexpr std::string_view otherEnvironmentMessage =
        "The sign-in token came from another Tidewell environment. Please sign in again.";
    static constexpr std::string_view saveFailedMessage = "Tidewell could not save the sign-in token.";
    static constexpr std::string_view accountSwitchRefusedMessage =
        "Another account cannot sign in while Tidewell is blocking.";
    static constexpr std::string_view signOutFailedMessage =
        "Tidewell could not sign out because the keychain kept the sign-in token. Please try again.";
    static constexpr std::string_view refusedTokenMessage =
        "Tidewell's account service no longer accepts this sign-in. Please sign in again.";
    // Names the page, which holds no secret, for the user to open by hand.
    static std::string signInPageNotOpenedMessage(std::string_view address);

    // Why a sign-in lasts only until Tidewell quits, and what keeps it: one for each way the keyring fails.
    static constexpr std::string_view noKeyringReason =
        "No keyring (Secret Service) runs on this desktop, so Tidewell cannot keep the sign-in. Install and start "
        "one, such as GNOME Keyring (gnome-keyring) or KWallet, then sign in again to stay signed in.";
    static constexpr std::string_view noDefaultKeyringReason =
        "The keyring has no default collection to keep the sign-in in. Create one (for example a \"Login\" "
        "keyring in Seahorse) and make it the default, then sign in again to stay signed in.";
    static constexpr std::string_view lockedKeyringReason =
        "The keyring is locked, so Tidewell cannot keep the sign-in. Unlock it (for example with Seahorse), then "
        "sign in again to stay signed in.";
    static constexpr std::string_view silentKeyringReason =
        "The keyring did not answer, so Tidewell cannot keep the sign-in. It may be stuck or waiting for a "
        "password prompt: answer the prompt or restart the keyring, then sign in again to stay signed in.";
    // The reason above for a keychain status that `platform::isKeychainUnavailable` accepts.
    static std::string_view notKeptReason(platform::KeychainStatus status);

    // A stored token the keyring could not give is read again after this
    // delay, each next time twice as long, up to the longest.
    static constexpr std::chrono::seconds firstRestoreRetryDelay{1};
    static constexpr std::chrono::seconds longestRestoreRetryDelay{60};

    static constexpr std::uint64_t sharedSignInPendingResetDelayNanoseconds = 12'000'000'000;

    // How long a sign-in waits for the keychain to keep its token before the user hears of the wait: a silent
    // keyring holds a call for a D-Bus timeout or more.
    static constexpr std::chrono::seconds keychainWaitNoticeDelay{3};

    // Starts signed out and reads the stored token where keychain calls run,
    // checked against `now`; without `keychainCalls`, before returning.
    // `deployment` is asked whether it accepts a callback's token: a focus
    // session read with the token is its acceptance, a refused identity its
    // refusal.
    static std::shared_ptr<AuthStore> create(platform::URL signInURL, std::unique_ptr<AuthTokenStoring> tokenStore,
                                             std::shared_ptr<const FocusSessionObserving> deployment,
                                             platform::Instant now, std::optional<platform::URL> expectedIssuerURL,
                                             std::uint64_t signInPendingResetDelayNanoseconds, OpenURL openURL,
                                             platform::Clock& clock, platform::Logger logger,
                                             std::optional<KeychainCalls> keychainCalls = std::nullopt);

    // The process's store, made by the first call: the configured sign-in page
    // and issuer, the user's keychain, the desktop's browser, and `mainClock`,
    // the clock of `mainActor` (later calls ignore both).
    static const std::shared_ptr<AuthStore>& shared(platform::MainActor& mainActor, platform::Clock& mainClock);

    // A valid stored token, else signed out. A token that is no longer valid
    // is deleted; a keychain that cannot be read is left as it is.
    static State restoredState(AuthTokenStoring& tokenStore, platform::Instant now,
                               const std::optional<platform::URL>& expectedIssuerURL);

    const State& state() const { return *state_; }
    // The stored token has not been read yet: the read is under way, or the
    // keyring could not give it (locked, stopped, silent) and it is read again
    // until it can be. The user may well be signed in, so the signed-out
    // state meanwhile is no sign-out. A sign-in or a sign-out ends it.
    bool isRestoring() const { return restoring_; }
    // A stored token or a sign-in has signed someone in, or the user has
    // signed out, since the start. Until then a signed-out state is no
    // sign-out: the keyring has not given the stored token yet, or held none
    // (deleted, never kept, no longer valid), and the account that used
    // Tidewell last may well still be the user's.
    bool hasSignedInOrOutSinceStart() const { return hasSignedInOrOut_; }
    platform::AnyPublisher<State> statePublisher() const { return state_.publisher(); }
    bool isSignInPending() const { return *isSignInPending_; }
    // A sign-in has waited longer than `keychainWaitNoticeDelay` for the keychain to keep its token.
    bool isWaitingForKeychain() const { return *isWaitingForKeychain_; }
    platform::AnyPublisher<bool> isSignInPendingPublisher() const { return isSignInPending_.publisher(); }
    const platform::URL& signInURL() const { return signInURL_; }
    const std::optional<platform::URL>& expectedIssuerURL() const { return expectedIssuerURL_; }

    // The token of the signed-in state.
    const AuthToken* token() const;
    // The subject of the last signed-in token, through any error state since, until a sign-out.
    const std::optional<std::string>& lastSubject() const { return lastSubject_; }

    // Opens the sign-in page, unless a sign-in is pending already; the pending
    // mark lapses after the reset delay if no callback comes.
    void signIn();

    // Accepts the token of a callback URL, also without a pending sign-in. A
    // bad callback never ends a signed-in session, nor one whose stored token
    // is still being read, nor does one for another subject that
    // `refuseAccountSwitch` refuses, nor one whose token the deployment
    // refuses. While a sign-in is kept (in use, in the keychain, or not read
    // from it yet) the deployment must accept the token before anything else
    // is done with it. The token is signed in once the keychain has answered;
    // with no keychain to keep it in (no keyring, or a locked one), it is
    // signed in for this run only and `tokenNotKept` learns why. "Signed in"
    // is logged once the deployment has accepted it.
    void handleCallbackURL(const platform::URL& url, platform::Instant now);

    // Asked, with the new subject, when a callback would replace the last
    // signed-in subject with another, or sign in any subject before anyone
    // has signed in or out since the start (whose block runs then is the
    // asker's to know); asked again when the keychain has answered, and of a
    // stored token read at the start. True when it refused (and told the user
    // why). A renewed token of the same subject is never asked about.
    std::function<bool(const std::optional<std::string>& subject)> refuseAccountSwitch;
    // Asked when a sign-out is about to take effect, once the keychain has
    // answered; true when it refused (and told the user why).
    std::function<bool()> refuseSignOut;
    // Told, with the reason, when a sign-in lasts only until Tidewell quits.
    std::function<void(std::string_view reason)> tokenNotKept;

    // Forgets the stored token once the keychain has answered. When the
    // keychain keeps it, the state becomes an error instead, since the next
    // launch would sign the user in again. When `refuseSignOut` refuses then,
    // the sign-in stays and its token is stored again.
    void signOut();

    // The deployment keeps refusing the token (revoked, expired early, or
    // made for another deployment): the user is asked to sign in again.
    // Ignored unless `token` is still the signed-in one.
    void tokenRefused(const AuthToken& token);

private:
    AuthStore(platform::URL signInURL, std::unique_ptr<AuthTokenStoring> tokenStore,
              std::shared_ptr<const FocusSessionObserving> deployment, std::optional<platform::URL> expectedIssuerURL,
              std::uint64_t signInPendingResetDelayNanoseconds, OpenURL openURL, platform::Clock& clock,
              platform::Logger logger, std::optional<KeychainCalls> keychainCalls);

    using KeychainResult = std::expected<void, AuthTokenStoreError>;
    // What one read of the stored token found.
    struct Restored {
        State state;
        // Why the keyring could not give the token.
        std::optional<platform::KeychainStatus> unreadable = std::nullopt;
        // Why the token it gave can never be used, and was deleted.
        std::optional<std::string_view> rejected = std::nullopt;
    };
    static Restored restore(AuthTokenStoring& tokenStore, platform::Instant now,
                            const std::optional<platform::URL>& expectedIssuerURL);

    // Runs `call` where keychain calls run and `answer` on the main actor,
    // unless the store is gone by then.
    template <class Result>
    void callKeychain(std::function<Result(AuthTokenStoring&)> call, std::function<void(AuthStore&, Result)> answer);
    void readStoredToken(platform::Instant now);
    void finishRestore(std::uint64_t attempt, Restored restored);
    // A sign-in or a sign-out has decided: a read under way or due is of no use any more.
    void endRestore();
    bool switchRefused(const AuthToken& candidate) const;
    // A sign-in is in use, or the stored one not read yet: a bad link then ends nothing.
    bool signInInUseOrUnread() const { return token() || restoring_; }
    // Keeps a callback's token in the keychain, then signs it in.
    void keepCallbackToken(const AuthToken& token, bool accepted);
    // The deployment's word on a token taken at once.
    void deploymentConfirmed(const AuthToken& token, CallbackSignIn::Answer answer);
    void finishSignIn(AuthToken token, const KeychainResult& saved, bool accepted);
    void finishSignOut(const KeychainResult& deleted);
    // Stores `storedToken_` again (none: deletes the item) after a change that was refused once it had taken effect
    // in the keychain, or a stored token refused at the start.
    void putBackStoredToken();
    // `reason` says why in the log while a sign-in is in use or unread, which it leaves as it is.
    void fail(std::string_view message, std::string_view reason = {});

    platform::Published<State> state_{*this, State::signedOut()};
    platform::Published<bool> isSignInPending_{*this, false};
    platform::Published<bool> isWaitingForKeychain_{*this, false};
    platform::URL signInURL_;
    OpenURL openURL_;
    // Shared with the keychain call under way.
    std::shared_ptr<AuthTokenStoring> tokenStore_;
    std::shared_ptr<CallbackSignIn> callbackSignIn_;
    std::optional<KeychainCalls> keychainCalls_;
    // The subject of the last signed-in token, kept through an error state: another
    // account's sign-in is a switch until a real sign-out.
    std::optional<std::string> lastSubject_;
    bool hasSignedIn_ = false;
    bool hasSignedInOrOut_ = false;
    // The token text the keychain holds for this store, as far as it knows.
    std::optional<std::string> storedToken_;
    bool restoring_ = true;
    // Counts the reads of the stored token: only the latest one's answer counts.
    std::uint64_t restoreAttempt_ = 0;
    std::optional<platform::KeychainStatus> lastUnreadable_;
    std::chrono::nanoseconds nextRestoreDelay_ = firstRestoreRetryDelay;
    platform::Cancellable restoreRetry_;
    std::optional<platform::URL> expectedIssuerURL_;
    std::uint64_t signInPendingResetDelayNanoseconds_;
    platform::Clock& clock_;
    platform::Logger logger_;
    platform::RefusalLog refusals_;
    // One per sign-in whose reset has not run yet; dropped when it runs.
    std::map<std::uint64_t, platform::Cancellable> pendingResets_;
    std::uint64_t nextPendingResetId_ = 0;
    // The sign-ins whose token the keychain has not answered for yet, and the notice of the latest one's wait.
    int savesUnderWay_ = 0;
    platform::Cancellable keychainWaitNotice_;
};

}  // namespace tidewell
