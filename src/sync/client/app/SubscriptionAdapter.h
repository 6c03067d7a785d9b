#pragma once

#include "platform/foundation/JsonDecoder.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/PassthroughSubject.h"
#include "sync/client/mobile/callbacks.h"
#include "sync/client/mobile/client_error.h"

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
template <class T>
class SubscriptionAdapter final : public QuerySubscriber {
public:
    void on_update(std::string value) override {
        auto record = platform::decodeJsonText<T>(value);
        if (!record) {
            fail(ClientError::internal(record.error().description()));
            return;
        }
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
    void fail(ClientError error) {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;
        }
        publisher.send(platform::Completion<ClientError>::failure(std::move(error)));
    }

    std::mutex mutex_;
    bool attached_ = false;
    bool failed_ = false;
    std::optional<T> held_;
};

}  // namespace tidewell::sync
