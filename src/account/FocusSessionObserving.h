/*
 * Read side for the current focus session: a live query whose handler gets an optional session or
 * the failure, ended through the returned handle.
 */
#pragma once

#include "account/AuthToken.h"
#include "account/FocusSessionObservation.h"
#include "blocking/records/FocusSession.h"

#include <memory>
#include <optional>

namespace tidewell {

class FocusSessionObserving {
public:
    virtual ~FocusSessionObserving() = default;
    virtual std::shared_ptr<FocusSessionObservation> observeFocusSession(
        const AuthToken& authToken, ObservationHandler<std::optional<FocusSession>> onUpdate) const = 0;
};

}  // namespace tidewell
