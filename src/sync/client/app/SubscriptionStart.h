#pragma once

#include "sync/client/mobile/client_error.h"
#include "sync/client/mobile/subscription_handle.h"

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tidewell::sync {

// The outcome of starting one core subscription, fulfilled once and handed to
// everyone who asks, before or after.
class SubscriptionStart final {
public:
    using Outcome = std::expected<std::shared_ptr<SubscriptionHandle>, ClientError>;

    void fulfil(Outcome outcome);

    // Calls `onOutcome` once: at once when fulfilled, else on the fulfilling thread.
    void whenFulfilled(std::function<void(const Outcome&)> onOutcome);

private:
    std::mutex mutex_;
    std::optional<Outcome> outcome_;
    std::vector<std::function<void(const Outcome&)>> waiting_;
};

}  // namespace tidewell::sync
