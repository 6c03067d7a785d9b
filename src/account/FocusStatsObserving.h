/*
 * Read side for focus statistics, shaped like the focus-session query: the handler receives an
 * optional FocusStats or the failure, and the returned handle ends it.
 */
#pragma once

#include "account/AuthToken.h"
#include "account/FocusSessionObservation.h"
#include "account/FocusStats.h"

#include <memory>
#include <optional>

namespace tidewell {

class FocusStatsObserving {
public:
    virtual ~FocusStatsObserving() = default;
    virtual std::shared_ptr<FocusSessionObservation> observeFocusStats(
        const AuthToken& authToken, ObservationHandler<std::optional<FocusStats>> onUpdate) const = 0;
};

}  // namespace tidewell
