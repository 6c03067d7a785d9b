#pragma once

#include "platform/reactive/AnyPublisher.h"
#include "sync/client/app/SubscriptionAdapter.h"
#include "sync/client/app/SubscriptionStart.h"

#include <functional>
#include <memory>
#include <mutex>

namespace tidewell::sync {

// One subscriber's link to a live query: starting until the core subscription
// is there, then live until the publisher fails or the subscriber cancels.
// Only a cancel while live reaches the core's handle.
class QueryLink final {
public:
    // Attaches unless already cancelled. `attach` may end the link at once.
    void goLive(std::shared_ptr<SubscriptionHandle> handle, const std::function<platform::Cancellable()>& attach);
    void end();
    void cancel();
    bool isCancelled();

private:
    enum class Phase { starting, live, ended, cancelled };

    std::mutex mutex_;
    Phase phase_ = Phase::starting;
    std::shared_ptr<SubscriptionHandle> handle_;
    platform::Cancellable attachment_;
};

// The live query's publisher: each subscriber waits for the start's outcome,
// then receives the adapter's records, or the start's failure.
template <class T>
platform::AnyPublisher<T, ClientError> makeQueryPublisher(std::shared_ptr<SubscriptionAdapter<T>> adapter,
                                                          std::shared_ptr<SubscriptionStart> start) {
    return platform::AnyPublisher<T, ClientError>{[adapter, start](platform::Subscriber<T, ClientError> subscriber) {
        auto link = std::make_shared<QueryLink>();
        start->whenFulfilled(
            [adapter, link, subscriber = std::move(subscriber)](const SubscriptionStart::Outcome& outcome) mutable {
                if (!outcome) {
                    if (!link->isCancelled() && subscriber.receiveCompletion) {
                        subscriber.receiveCompletion(platform::Completion<ClientError>::failure(outcome.error()));
                    }
                    return;
                }
                subscriber.receiveCompletion = [link, onCompletion = std::move(subscriber.receiveCompletion)](
                                                   const platform::Completion<ClientError>& completion) {
                    link->end();
                    if (onCompletion) onCompletion(completion);
                };
                link->goLive(*outcome, [&] { return adapter->attach(std::move(subscriber)); });
            });
        return platform::Cancellable{[link] { link->cancel(); }};
    }};
}

}  // namespace tidewell::sync
