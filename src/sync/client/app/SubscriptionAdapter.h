#pragma once

#include "platform/foundation/JsonDecoder.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/PassthroughSubject.h"
#include "sync/client/app/UndecodableResults.h"
#include "sync/client/mobile/callbacks.h"
#include "sync/client/mobile/client_error.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace tidewell::sync {

// Turns one core subscription's JSON texts into records of T on `publisher`.
// The first failure ends the publisher; later results are ignored.
//
// The core may deliver a result before anyone listens (the subscription
// starts during `subscribe`, the listener attaches later): the latest such
// record is held and handed to the first subscriber that attaches.
//
// With `undecodable`, a text that failed to decode for `query` before fails
// again without being decoded, and a text that decodes clears the failure.
template <class T>
class SubscriptionAdapter final : public QuerySubscriber {
public:
    SubscriptionAdapter() = default;
    SubscriptionAdapter(std::shared_ptr<UndecodableResults> undecodable, std::string query)
        : undecodable_(std::move(undecodable)),
          query_(std::move(query)) {}

    void on_update(std::string value) override {
        if (hasFailed()) return;
        if (undecodable_) {
            if (auto known = undecodable_->failureFor(query_, value)) return fail(std::move(*known));
        }
        auto record = platform::decodeJsonText<T>(value);
        if (!record) {
            auto failure = ClientError::internal(record.error().description());
            if (undecodable_) undecodable_->remember(query_, std::move(value), failure);
            fail(std::move(failure));
            return;
        }
        if (undecodable_) undecodable_->forget(query_);
        {
            std::lock_guard lock(mutex_);
            if (failed_) return;
            if (!attached_) {
                held_ = std::move(*record);
                return;
            }
        }
        publisher.send(*record);
    }

    void on_error(std::string message, std::optional<std::string> value) override {
        fail(value ? ClientError::convex(std::move(*value)) : ClientError::server(std::move(message)));
    }

    void on_auth_error(std::string message) override { fail(ClientError::auth(std::move(message))); }

    // Subscribes to `publisher`, first handing over a held record.
    platform::Cancellable attach(platform::Subscriber<T, ClientError> subscriber) {
        std::lock_guard lock(mutex_);
        attached_ = true;
        if (auto held = std::exchange(held_, std::nullopt); held && subscriber.receiveValue)
            subscriber.receiveValue(*held);
        return publisher.subscribe(std::move(subscriber));
    }

    platform::PassthroughSubject<T, ClientError> publisher;

private:
    bool hasFailed() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

    void fail(ClientError error) {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;
        }
        publisher.send(platform::Completion<ClientError>::failure(std::move(error)));
    }

    const std::shared_ptr<UndecodableResults> undecodable_;
    const std::string query_;
    std::mutex mutex_;
    bool attached_ = false;
    bool failed_ = false;
    std::optional<T> held_;
};

}  // namespace tidewell::sync
