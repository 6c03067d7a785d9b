#pragma once

#include "platform/reactive/AnyPublisher.h"
#include "platform/reactive/detail/SubjectCore.h"

#include <memory>

namespace tidewell::platform {

// Holds the latest value and hands it to every new subscriber before any later
// value. After a completion it ignores every later send, and a late subscriber
// receives only the completion.
template <class T, class Failure = Never>
class CurrentValueSubject final {
public:
    explicit CurrentValueSubject(T initialValue)
        : core_(std::make_shared<detail::SubjectCore<T, Failure>>(std::move(initialValue))) {}
    CurrentValueSubject(const CurrentValueSubject&) = delete;
    CurrentValueSubject& operator=(const CurrentValueSubject&) = delete;

    T value() const { return core_->currentValue(); }

    void send(const T& value) const { core_->send(value); }
    void send(const Completion<Failure>& completion) const { core_->complete(completion); }

    Cancellable subscribe(Subscriber<T, Failure> subscriber) const { return core_->subscribe(std::move(subscriber)); }

    // The publisher keeps the subject's state alive while anyone holds it.
    AnyPublisher<T, Failure> eraseToAnyPublisher() const {
        return AnyPublisher<T, Failure>{
            [core = core_](Subscriber<T, Failure> subscriber) { return core->subscribe(std::move(subscriber)); }};
    }

private:
    std::shared_ptr<detail::SubjectCore<T, Failure>> core_;
};

}  // namespace tidewell::platform
