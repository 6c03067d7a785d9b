#include "sync/client/mobile/subscription_handle.h"

namespace tidewell::sync {

void SubscriptionHandle::cancel() {
    std::lock_guard lock(mutex_);
    auto sender = std::exchange(cancel_sender_, std::nullopt);
    // Whether the forwarder still listens does not matter.
    if (sender) (void)std::move(*sender).send(Cancel{});
}

void SubscriptionHandle::disconnect() {
    std::lock_guard lock(mutex_);
    cancel_sender_.reset();
}

}  // namespace tidewell::sync
