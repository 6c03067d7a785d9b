/*
 * Implements the blocking-data observer by storing each handler it is given in a public field and
 * returning a no-op observation, so a benchmark can call a field directly and deliver data
 * whenever it likes. A field stays empty until its observe method has run, and each later call
 * replaces the earlier handler of that kind.
 */
#pragma once

#include "account/WebsiteBlockingDataObserving.h"

#include <memory>
#include <optional>
#include <vector>

namespace tidewell {

// Keeps the routine store's query handlers, so a benchmark can deliver
// straight into them without a backend.
class CapturingObserver final : public WebsiteBlockingDataObserving {
public:
    template <class Value>
    using Handler = WebsiteBlockingDataObserving::OnUpdate<Value>;

    std::shared_ptr<FocusSessionObservation> observeBlocklists(
        const AuthToken&, Handler<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const override {
        // Moved in, so registering again drops the previous handler.
        blocklists = std::move(onUpdate);
        return std::make_shared<NoopFocusSessionObservation>();
    }
    std::shared_ptr<FocusSessionObservation> observeFilters(
        const AuthToken&, Handler<std::vector<WebsiteFilter>> onUpdate) const override {
        filters = std::move(onUpdate);
        return std::make_shared<NoopFocusSessionObservation>();
    }
    std::shared_ptr<FocusSessionObservation> observeScheduledSessions(
        const AuthToken&,
        Handler<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const override {
        routines = std::move(onUpdate);
        return std::make_shared<NoopFocusSessionObservation>();
    }
    std::shared_ptr<FocusSessionObservation> observeUserSettings(
        const AuthToken&, Handler<std::optional<WebsiteBlockingUserSettings>> onUpdate) const override {
        settings = std::move(onUpdate);
        return std::make_shared<NoopFocusSessionObservation>();
    }

    // Mutable because the overrides are const yet must store what they receive.
    mutable Handler<std::optional<std::vector<WebsiteBlocklist>>> blocklists;
    mutable Handler<std::vector<WebsiteFilter>> filters;
    mutable Handler<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> routines;
    mutable Handler<std::optional<WebsiteBlockingUserSettings>> settings;
};

}  // namespace tidewell
