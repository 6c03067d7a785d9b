#include "account/CallbackSignIn.h"

#include "platform/async/MainActorAssertion.h"
#include "sync/client/app/ErrorDescription.h"

#include <utility>

namespace tidewell {

CallbackSignIn::CallbackSignIn(std::shared_ptr<const FocusSessionObserving> deployment, platform::Clock& clock,
                               platform::Logger logger)
    : deployment_(std::move(deployment)),
      clock_(clock),
      logger_(logger),
      refusals_(std::move(logger),
                [&clock] { return std::chrono::steady_clock::time_point(clock.now().time_since_epoch()); }) {}

std::shared_ptr<CallbackSignIn> CallbackSignIn::create(std::shared_ptr<const FocusSessionObserving> deployment,
                                                       platform::Clock& clock, platform::Logger logger) {
    return std::shared_ptr<CallbackSignIn>(new CallbackSignIn(std::move(deployment), clock, std::move(logger)));
}

void CallbackSignIn::offer(AuthToken token) {
    platform::assertOnMainActor();
    if (underWay_ && underWay_->rawValue == token.rawValue) return;
    waiting_ = std::move(token);
    if (!underWay_) tryWaiting();
}

void CallbackSignIn::tryWaiting() {
    if (!waiting_) return;
    underWay_ = std::exchange(waiting_, std::nullopt);
    if (keepsSignIn()) return check(false);
    // Nothing kept to lose: the stores' queries will tell of a bad token soon enough.
    take(*underWay_, false);
}

void CallbackSignIn::signedIn() {
    check(true);
}

void CallbackSignIn::check(bool taken) {
    checkingTaken_ = taken;
    const auto number = ++lastCheck_;
    const auto answer = [weakSelf = weak_from_this(), number](Answer answer) {
        const auto self = weakSelf.lock();
        if (self && self->check_ && number == self->lastCheck_) self->answered(answer);
    };
    check_ = deployment_->observeFocusSession(*underWay_, [answer](
                                                              ObservationResult<std::optional<FocusSession>> result) {
        answer(result ? Answer::accepted : sync::isAuthRefusal(result.error()) ? Answer::refused : Answer::unchecked);
    });
    // A deployment out of reach never answers: the link must not hold up the ones after it.
    deadline_ = clock_.schedule(checkDeadline, [answer] { answer(Answer::unchecked); });
}

void CallbackSignIn::answered(Answer answer) {
    endCheck();
    const AuthToken checked = *underWay_;
    if (checkingTaken_) {
        confirmed(checked, answer);
        return finish();
    }
    switch (answer) {
        case Answer::accepted:
            return take(checked, true);
        case Answer::refused:
            // A flood of links must not flood the log: one line a second.
            refusals_.refused("a sign-in: the deployment does not accept its token");
            refused();
            break;
        case Answer::unchecked:
            // No proof either way, so the kept sign-in stays; only the user can bring the link again.
            logger_.notice("{}", platform::Public{uncheckedLine});
            break;
    }
    finish();
}

void CallbackSignIn::endCheck() {
    deadline_ = platform::Cancellable{};
    if (const auto check = std::exchange(check_, nullptr)) check->cancel();
}

void CallbackSignIn::finish() {
    underWay_.reset();
    tryWaiting();
}

void CallbackSignIn::drop() {
    waiting_.reset();
    if (!check_) return;
    endCheck();
    underWay_.reset();
}

}  // namespace tidewell
