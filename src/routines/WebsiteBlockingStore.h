#pragma once

#include "account/AccountOnboardingControlling.h"
#include "account/AuthToken.h"
#include "account/FocusSessionObservation.h"
#include "account/WebsiteBlockingDataObserving.h"
#include "account/WebsiteRoutineControlling.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/MacAccountSetupState.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "blocking/routines/MacRoutine.h"
#include "blocking/routines/MacRoutineDraft.h"
#include "platform/async/MainActor.h"
#include "platform/logging/Logger.h"
#include "platform/reactive/Cancellable.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The routine store: keeps the account's blocklists, filters, routines and
// settings live as the one snapshot the blocking rules read, derives whether
// the account still needs its onboarding, and saves routines. Confined to the
// main actor.
class WebsiteBlockingStore final : public platform::ObservableObject,
                                   public std::enable_shared_from_this<WebsiteBlockingStore> {
public:
    static constexpr std::string_view emptyDistractionSetMessage = "Add at least one custom site or category.";
    static constexpr std::string_view distractionSetSaveFailedMessage = "Tidewell could not save this distraction set.";
    static constexpr std::string_view routineSaveFailedMessage = "Tidewell could not save this routine.";

    // A controller that is not given is the observer when it also is one,
    // else the unavailable one.
    static std::shared_ptr<WebsiteBlockingStore> create(
        std::shared_ptr<const WebsiteBlockingDataObserving> observer,
        std::shared_ptr<const WebsiteRoutineControlling> routineController,
        std::shared_ptr<const AccountOnboardingControlling> onboardingController, platform::Logger logger,
        platform::MainActor& mainActor);

    platform::Published<WebsiteBlockingSnapshot> snapshot{*this, WebsiteBlockingSnapshot::empty()};
    platform::Published<bool> isPerformingRoutineAction{*this, false};
    platform::Published<std::optional<std::string>> routineActionError{*this, std::nullopt};
    platform::Published<std::optional<std::string>> onboardingError{*this, std::nullopt};
    platform::Published<MacAccountSetupState> accountSetupState{*this, MacAccountSetupState::loading};
    platform::Published<bool> hasLoadedBlocklists{*this, false};
    platform::Published<std::map<std::string, bool>> optimisticRoutineActivationById{*this, {}};
    // Whether the deployment refuses the token that the open queries were
    // given. Not logged here: the sign-in reports a refused token, once.
    platform::Published<bool> isTokenRefused{*this, false};

    // (Re)opens the four live queries for the token; with `reset` it first
    // forgets all account data.
    void start(const AuthToken& token, bool reset);
    // Closes the queries and forgets the token and all account data.
    void reset();
    // Keeps why the onboarding's application choices could not be saved,
    // until the next reset.
    void reportOnboardingError(std::string_view message) { onboardingError = std::string(message); }

    // `macRoutines` of the snapshot and the focus session, worked out once for
    // each snapshot and session: the popover lists them on every render.
    std::shared_ptr<const std::vector<MacRoutine>> routineRows(const std::optional<FocusSession>& focusSession) const;

    const std::optional<std::string>& observedTokenRawValue() const { return observedTokenRawValue_; }
    std::size_t openObservationCount() const { return observations_.size(); }

    boost::asio::awaitable<bool> saveDistractionSet(AuthToken token, WebsiteBlocklist blocklist,
                                                    std::vector<std::string> urls,
                                                    std::vector<std::string> selectedFilterIds);
    boost::asio::awaitable<bool> saveRoutine(AuthToken token, MacRoutine routine, MacRoutineDraft draft);
    // Never fails to its caller: a failure is only logged.
    boost::asio::awaitable<void> provisionOnboarding(AuthToken token);

private:
    WebsiteBlockingStore(std::shared_ptr<const WebsiteBlockingDataObserving> observer,
                         std::shared_ptr<const WebsiteRoutineControlling> routineController,
                         std::shared_ptr<const AccountOnboardingControlling> onboardingController,
                         platform::Logger logger, platform::MainActor& mainActor);

    template <class Value>
    WebsiteBlockingDataObserving::OnUpdate<Value> handler(std::string_view failureLog,
                                                          void (WebsiteBlockingStore::*apply)(Value));
    void cancelObservations();
    void clearAccountData();
    void applyBlocklists(std::optional<std::vector<WebsiteBlocklist>> delivered);
    void applyFilters(std::vector<WebsiteFilter> delivered);
    void applyScheduledSessions(std::optional<std::vector<ScheduledWebsiteBlockingSession>> delivered);
    void applyUserSettings(std::optional<WebsiteBlockingUserSettings> delivered);
    void pruneOptimisticRoutineActivations();
    void rebuildSnapshot();
    // Runs one save under the busy flag; restarts the queries after a success.
    boost::asio::awaitable<bool> runSave(AuthToken token, std::string_view failureMessage,
                                         boost::asio::awaitable<void> write);
    void observationFailed(std::string_view failureLog, const std::exception_ptr& error);
    // Reopens the queries after a write, unless the store has moved on to
    // another token or was reset meanwhile.
    void restartAfterWrite(const AuthToken& token, std::uint64_t generation);

    std::shared_ptr<const WebsiteBlockingDataObserving> observer_;
    std::shared_ptr<const WebsiteRoutineControlling> routineController_;
    std::shared_ptr<const AccountOnboardingControlling> onboardingController_;
    platform::Logger logger_;
    platform::MainActor& mainActor_;
    std::vector<std::shared_ptr<FocusSessionObservation>> observations_;
    std::optional<std::string> observedTokenRawValue_;
    // Counts starts and resets; a delivery of any earlier one is dropped.
    std::uint64_t generation_ = 0;
    std::vector<WebsiteBlocklist> blocklists_;
    std::vector<WebsiteFilter> filters_;
    std::vector<ScheduledWebsiteBlockingSession> scheduledSessions_;
    std::optional<std::string> timezone_;
    struct RoutineRows {
        std::optional<FocusSession> focusSession;
        std::shared_ptr<const std::vector<MacRoutine>> rows;
    };
    // Forgotten whenever the snapshot is assigned.
    mutable std::optional<RoutineRows> routineRows_;
    platform::Cancellable snapshotAssignments_;
};

// "complete" status, or a completed or skipped onboarding; anything else still
// needs the full onboarding.
MacAccountSetupState accountSetupStateForSettings(const WebsiteBlockingUserSettings& settings);

// The text the routine editor shows for a validation error.
std::string_view validationMessage(MacRoutineValidationError error);

}  // namespace tidewell
