/*
 * Wraps a subscribe function so that callers see only subscribe and two sink shortcuts, which
 * build a Subscriber from plain callbacks.
 */
#pragma once

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Subscriber.h"

#include <concepts>
#include <functional>
#include <utility>

namespace tidewell::platform {

// A publisher with its concrete type erased: all a subscriber can do is subscribe.
template <class T, class Failure = Never>
class AnyPublisher final {
public:
    using SubscribeFunction = std::function<Cancellable(Subscriber<T, Failure>)>;

    explicit AnyPublisher(SubscribeFunction subscribe) : subscribe_(std::move(subscribe)) {}

    Cancellable subscribe(Subscriber<T, Failure> subscriber) const { return subscribe_(std::move(subscriber)); }

    // Offered only when the publisher cannot fail; the completion callback is left empty.
    Cancellable sink(std::function<void(const T&)> receiveValue) const requires std::same_as<Failure, Never> {
        return subscribe({std::move(receiveValue), nullptr});
    }

    Cancellable sink(std::function<void(const Completion<Failure>&)> receiveCompletion,
                     std::function<void(const T&)> receiveValue) const {
        // The parameters take completion first, but the Subscriber is built with the value
        // callback first.
        return subscribe({std::move(receiveValue), std::move(receiveCompletion)});
    }

private:
    SubscribeFunction subscribe_;
};

}  // namespace tidewell::platform
