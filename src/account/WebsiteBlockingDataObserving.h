/*
 * The interface through which the routine store reads account data. Each method takes the
 * signed-in token, starts a stream for one kind of record and returns a handle that ends it.
 * Blocklists, scheduled sessions and user settings arrive as optionals; filters arrive as a plain
 * list.
 */
#pragma once

#include "account/AuthToken.h"
#include "account/FocusSessionObservation.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingUserSettings.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "blocking/records/WebsiteFilter.h"

#include <memory>
#include <optional>
#include <vector>

namespace tidewell {

// The routine store's source of account data; the store opens the four in
// this order.
class WebsiteBlockingDataObserving {
public:
    // Shorthand so each stream's callback type is spelled once per record kind.
    template <class T>
    using OnUpdate = ObservationHandler<T>;

    virtual ~WebsiteBlockingDataObserving() = default;
    virtual std::shared_ptr<FocusSessionObservation> observeBlocklists(
        const AuthToken& authToken, OnUpdate<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const = 0;
    // The only stream whose value is not optional: an empty vector stands for no filters.
    virtual std::shared_ptr<FocusSessionObservation> observeFilters(
        const AuthToken& authToken, OnUpdate<std::vector<WebsiteFilter>> onUpdate) const = 0;
    virtual std::shared_ptr<FocusSessionObservation> observeScheduledSessions(
        const AuthToken& authToken,
        OnUpdate<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const = 0;
    virtual std::shared_ptr<FocusSessionObservation> observeUserSettings(
        const AuthToken& authToken, OnUpdate<std::optional<WebsiteBlockingUserSettings>> onUpdate) const = 0;
};

}  // namespace tidewell
