/*
 * Declares a source that streams the backend's desktop release policy to a callback, readable
 * without signing in. Each update carries an ObservationResult around an optional policy, and the
 * returned handle can cancel the stream.
 */
#pragma once

#include "account/FocusSessionObservation.h"
#include "account/MacReleasePolicy.h"

#include <functional>
#include <memory>
#include <optional>

namespace tidewell {

using MacReleasePolicyResult = ObservationResult<std::optional<MacReleasePolicy>>;

// Read without signing in.
class MacReleasePolicyObserving {
public:
    virtual ~MacReleasePolicyObserving() = default;
    virtual std::shared_ptr<FocusSessionObservation> observeMacReleasePolicy(
        std::function<void(MacReleasePolicyResult)> onUpdate) const = 0;
};

}  // namespace tidewell
