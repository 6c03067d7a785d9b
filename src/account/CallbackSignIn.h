#pragma once

#include "account/AuthToken.h"
#include "account/FocusSessionObserving.h"
#include "platform/async/Clock.h"
#include "platform/logging/Logger.h"
#include "platform/logging/RefusalLog.h"
#include "platform/reactive/Cancellable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tidewell {

// Sign-in links' tokens on their way in, one at a time: the latest to come
// meanwhile waits, in place of any earlier one, so a burst of links costs one
// check. A link may come from anyone who can open one, so while a sign-in is
// kept (in use, or not read from the keychain yet) its token is checked with
// the deployment before it may replace it. Only with none kept is a token
// taken at once; the deployment's word then confirms it or ends it.
// Confined to the main actor.
class CallbackSignIn final : public std::enable_shared_from_this<CallbackSignIn> {
public:
    // A focus session read with the token is acceptance and a refused identity
    // refusal; any other failure, or no answer by the deadline, says nothing.
    enum class Answer { accepted, refused, unchecked };

    // Ample for a cold connection to a distant deployment, and short enough
    // that the user, asked to open the link again, still has it at hand.
    static constexpr std::chrono::seconds checkDeadline{15};

    static constexpr std::string_view uncheckedLine =
        "Could not check the sign-in link with the deployment; open the link again once Tidewell is connected";

    static std::shared_ptr<CallbackSignIn> create(std::shared_ptr<const FocusSessionObserving> deployment,
                                                  platform::Clock& clock, platform::Logger logger);

    // A sign-in is kept that a token must not replace before the deployment has accepted it.
    std::function<bool()> keepsSignIn;
    // Keeps the token and signs it in; `accepted` when the deployment has
    // accepted it already. Ends with `signedIn` or `finish`.
    std::function<void(const AuthToken&, bool accepted)> take;
    // The deployment accepted or refused a token taken at once.
    std::function<void(const AuthToken&, Answer)> confirmed;
    // The deployment refused a token checked first.
    std::function<void()> refused;

    // A link's token, unless it is the one under way already.
    void offer(AuthToken token);
    // The token taken at once is signed in: the deployment is asked to confirm it.
    void signedIn();
    // The token taken is done with: the waiting one is tried.
    void finish();
    // Drops the waiting token and any check under way; a token being taken is the taker's to finish.
    void drop();

private:
    CallbackSignIn(std::shared_ptr<const FocusSessionObserving> deployment, platform::Clock& clock,
                   platform::Logger logger);

    void tryWaiting();
    void check(bool taken);
    void answered(Answer answer);
    // Ends the check under way: one answer is all it is for, so its connection closes.
    void endCheck();

    std::shared_ptr<const FocusSessionObserving> deployment_;
    platform::Clock& clock_;
    platform::Logger logger_;
    platform::RefusalLog refusals_;
    std::optional<AuthToken> underWay_;
    std::optional<AuthToken> waiting_;
    std::shared_ptr<FocusSessionObservation> check_;
    platform::Cancellable deadline_;
    // The token under way was taken at once, so the answer only confirms or ends it.
    bool checkingTaken_ = false;
    // Counts the checks: only the latest one's answer counts.
    std::uint64_t lastCheck_ = 0;
};

}  // namespace tidewell
