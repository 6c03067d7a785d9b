#pragma once

#include "platform/async/OneShot.h"

#include <mutex>
#include <optional>

namespace tidewell::sync {

// The caller's hold on one subscription. The first cancel signals its
// forwarder; later ones do nothing. Releasing the handle without a cancel
// ends the forwarding too, as the forwarder then finds the sender gone.
class SubscriptionHandle final {
public:
    struct Cancel {};

    explicit SubscriptionHandle(platform::OneShotSender<Cancel> cancel_sender)
        : cancel_sender_(std::move(cancel_sender)) {}

    SubscriptionHandle(const SubscriptionHandle&) = delete;
    SubscriptionHandle& operator=(const SubscriptionHandle&) = delete;

    // Safe from any thread, any number of times.
    void cancel();

    // Drops the sender without a signal. The client calls it as it goes
    // away: the sender's channel belongs to the client's runtime and must not
    // outlive it, while the handle may.
    void disconnect();

private:
    std::mutex mutex_;
    std::optional<platform::OneShotSender<Cancel>> cancel_sender_;
};

}  // namespace tidewell::sync
