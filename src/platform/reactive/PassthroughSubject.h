#pragma once

#include "platform/reactive/AnyPublisher.h"
#include "platform/reactive/detail/SubjectCore.h"

#include <memory>

namespace tidewell::platform {

// Relays each value to the subscribers present when it is sent; holds no value.
// After a completion it ignores every later send, and a late subscriber receives
// only the completion.
template <class T, class Failure = Never>
class PassthroughSubject final {
public:
    PassthroughSubject() = default;
    PassthroughSubject(const PassthroughSubject&) = delete;
    PassthroughSubject& operator=(const PassthroughSubject&) = delete;

    void send(const T& value) const { core_->send(value); }
    void send(const Completion<Failure>& completion) const { core_->complete(completion); }

    Cancellable subscribe(Subscriber<T, Failure> subscriber) const { return core_->subscribe(std::move(subscriber)); }

    // The publisher keeps the subject's state alive while anyone holds it.
    AnyPublisher<T, Failure> eraseToAnyPublisher() const {
        return AnyPublisher<T, Failure>{
            [core = core_](Subscriber<T, Failure> subscriber) { return core->subscribe(std::move(subscriber)); }};
    }

private:
    std::shared_ptr<detail::SubjectCore<T, Failure>> core_ =
        std::make_shared<detail::SubjectCore<T, Failure>>(std::nullopt);
};

}  // namespace tidewell::platform
