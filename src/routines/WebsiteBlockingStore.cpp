/*
 * Keeps a main-actor copy of one account's blocklists, filters, routines and settings, fed by four
 * live queries, and republishes them as a single snapshot only when one of them really changes.
 * start and reset bump a generation counter. Each query delivery is posted to the main actor and
 * dropped unless it still carries that generation. Saves go through runSave, which lets one write
 * run at a time and, after a success, reopens the queries for the same token and generation so
 * fresh data arrives. A subscription on the snapshot clears the popover's row cache each time the
 * snapshot is assigned.
 */
#include "routines/WebsiteBlockingStore.h"

#include "platform/async/MainActorAssertion.h"
#include "platform/foundation/UnicodeText.h"
#include "routines/UnavailableAccountOnboardingController.h"
#include "routines/UnavailableWebsiteRoutineController.h"
#include "sync/client/app/ErrorDescription.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace tidewell {

namespace {

// Prefers the controller passed in, then the observer if its dynamic type also implements
// Controller, then the fallback; the caller builds the fallback even when it goes unused.
template <class Controller>
std::shared_ptr<const Controller> controllerOrFallback(
    std::shared_ptr<const Controller> given, const std::shared_ptr<const WebsiteBlockingDataObserving>& observer,
    std::shared_ptr<const Controller> fallback) {
    if (given) return given;
    if (auto observerAsController = std::dynamic_pointer_cast<const Controller>(observer)) return observerAsController;
    return fallback;
}

// The base text, then a line feed and the error's localized description when it has one.
std::string routineFailureMessage(std::string_view base, const std::exception_ptr& error) {
    // An empty description leaves only the base text; with a description, the base and the
    // description end up on two separate lines.
    const std::string description = sync::localizedDescription(error);
    if (description.empty()) return std::string(base);
    return fmt::format("{}\n{}", base, description);
}

// A selected filter is enough on its own; otherwise some URL must keep text after trimming, so {"
// ", ""} with no filters has no content, while {" a.com"} has.
bool hasContent(const std::vector<std::string>& urls, const std::vector<std::string>& selectedFilterIds) {
    return !selectedFilterIds.empty() || std::ranges::any_of(urls, [](const std::string& url) {
        return !platform::trimmingWhitespaceAndNewlines(url).empty();
    });
}

// Every routine carries its own copy of each blocklist it names, as the
// blocklists query carries one more: each copy's sites that equal the query's
// are made to share its list, so the account's sites are held once.
void shareSites(std::vector<ScheduledWebsiteBlockingSession>& routines,
                const std::vector<WebsiteBlocklist>& blocklists) {
    // Each copy is matched by id with a linear search of the query's lists; a copy with no
    // matching id, or whose sites differ, keeps its own sites.
    for (ScheduledWebsiteBlockingSession& routine : routines) {
        for (WebsiteBlocklist& copy : routine.blocklists) {
            const auto original = std::ranges::find(blocklists, copy.id, &WebsiteBlocklist::id);
            if (original != blocklists.end() && original->urls == copy.urls) copy.urls = original->urls;
        }
    }
}

}  // namespace

// Checked in order, and any one match is enough; only a flag equal to true counts, and the result
// is complete or needsFullOnboarding, never loading.
MacAccountSetupState accountSetupStateForSettings(const WebsiteBlockingUserSettings& settings) {
    if (settings.accountSetupStatus == "complete") return MacAccountSetupState::complete;
    if (settings.hasCompletedOnboarding == true) return MacAccountSetupState::complete;
    if (settings.hasSkippedOnboarding == true) return MacAccountSetupState::complete;
    return MacAccountSetupState::needsFullOnboarding;
}

std::string_view validationMessage(MacRoutineValidationError error) {
    switch (error) {
        case MacRoutineValidationError::nameRequired:
            return "Session name is required.";
        case MacRoutineValidationError::dayRequired:
            return "At least one day must be selected.";
        case MacRoutineValidationError::blocklistRequired:
            return "Select at least one blocklist.";
        case MacRoutineValidationError::sameStartAndEndTime:
            return "Start and end time cannot be the same. Choose different times for this routine.";
        case MacRoutineValidationError::minimumDuration:
            return "Scheduled sessions must be at least 15 minutes long.";
        case MacRoutineValidationError::invalidTime:
            return "Start and end must be times of day.";
    }
    // Reached only for a value outside the listed enumerators, which gets an empty message.
    return {};
}

// snapshotAssignments_ is declared last, so snapshot and routineRows_ already exist when it
// subscribes; each snapshot publication then empties the row cache so routineRows recomputes.
WebsiteBlockingStore::WebsiteBlockingStore(std::shared_ptr<const WebsiteBlockingDataObserving> observer,
                                           std::shared_ptr<const WebsiteRoutineControlling> routineController,
                                           std::shared_ptr<const AccountOnboardingControlling> onboardingController,
                                           platform::Logger logger, platform::MainActor& mainActor)
    : observer_(std::move(observer)),
      routineController_(std::move(routineController)),
      onboardingController_(std::move(onboardingController)),
      logger_(std::move(logger)),
      mainActor_(mainActor),
      snapshotAssignments_(
          snapshot.publisher().sink([this](const WebsiteBlockingSnapshot&) { routineRows_.reset(); })) {}

// The constructor is private so every store is owned by a shared_ptr, which weak_from_this in
// handler and shared_from_this in the saves depend on; make_shared cannot reach a private
// constructor, hence the plain new.
std::shared_ptr<WebsiteBlockingStore> WebsiteBlockingStore::create(
    std::shared_ptr<const WebsiteBlockingDataObserving> observer,
    std::shared_ptr<const WebsiteRoutineControlling> routineController,
    std::shared_ptr<const AccountOnboardingControlling> onboardingController, platform::Logger logger,
    platform::MainActor& mainActor) {
    // Both lookups read observer before it is moved into the store below, so this order must stay.
    auto writer = controllerOrFallback<WebsiteRoutineControlling>(
        std::move(routineController), observer, std::make_shared<UnavailableWebsiteRoutineController>());
    auto provisioner = controllerOrFallback<AccountOnboardingControlling>(
        std::move(onboardingController), observer, std::make_shared<UnavailableAccountOnboardingController>());
    return std::shared_ptr<WebsiteBlockingStore>(new WebsiteBlockingStore(
        std::move(observer), std::move(writer), std::move(provisioner), std::move(logger), mainActor));
}

template <class Value>
WebsiteBlockingDataObserving::OnUpdate<Value> WebsiteBlockingStore::handler(
    std::string_view failureLog, void (WebsiteBlockingStore::*apply)(Value)) {
    // generation is copied when the handler is built, which start does after bumping generation_,
    // so each handler carries its own start's number; the main actor is captured by reference.
    return [weakStore = weak_from_this(), &mainActor = mainActor_, generation = generation_, failureLog,
            apply](ObservationResult<Value> result) {
        // Handled in a turn of its own; a delivery queued before its query
        // was cancelled is dropped.
        mainActor.post([weakStore, generation, failureLog, apply, result = std::move(result)]() mutable {
            auto store = weakStore.lock();
            // A delivery is dropped when the store is gone or a start or reset has happened since;
            // for example, a handler built at generation 3 ignores deliveries once start has moved
            // the store to 4.
            if (!store || store->generation_ != generation) return;
            // A failed delivery goes to observationFailed with the query's label; a value is moved
            // into the member function chosen for that query.
            if (!result) return store->observationFailed(failureLog, result.error());
            ((*store).*apply)(std::move(*result));
        });
    };
}

// A refusal only raises isTokenRefused; every other failure is logged under the query's label,
// such as "Website filters observation failed: " followed by the description.
void WebsiteBlockingStore::observationFailed(std::string_view failureLog, const std::exception_ptr& error) {
    // However many of the four queries hear it, a refused token is the sign-in's to report, once.
    if (sync::isAuthRefusal(error)) {
        // Assigned only while false, so four queries refused together publish a single change.
        if (!*isTokenRefused) isTokenRefused = true;
        return;
    }
    logger_.error("{} observation failed: {}", platform::Public{failureLog},
                  platform::Public{sync::localizedDescription(error)});
}

// The old queries are closed before the generation moves and the new handlers are built after it,
// so nothing from the old queries is applied; without reset, the current data stays until the new
// answers arrive.
void WebsiteBlockingStore::start(const AuthToken& token, bool reset) {
    platform::assertOnMainActor();
    cancelObservations();
    ++generation_;
    observedTokenRawValue_ = token.rawValue;
    if (reset) clearAccountData();
    observations_.push_back(
        observer_->observeBlocklists(token, handler<std::optional<std::vector<WebsiteBlocklist>>>(
                                                "Website blocklists", &WebsiteBlockingStore::applyBlocklists)));
    observations_.push_back(observer_->observeFilters(
        token, handler<std::vector<WebsiteFilter>>("Website filters", &WebsiteBlockingStore::applyFilters)));
    observations_.push_back(observer_->observeScheduledSessions(
        token, handler<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(
                   "Scheduled website blocking", &WebsiteBlockingStore::applyScheduledSessions)));
    observations_.push_back(observer_->observeUserSettings(
        token, handler<std::optional<WebsiteBlockingUserSettings>>("Website blocking settings",
                                                                   &WebsiteBlockingStore::applyUserSettings)));
}

// Unlike start with reset, this also forgets the token, so restartAfterWrite never reopens queries
// for a write that finishes afterwards.
void WebsiteBlockingStore::reset() {
    cancelObservations();
    ++generation_;
    observedTokenRawValue_.reset();
    clearAccountData();
}

// Clearing isTokenRefused lets each new token start unrefused; it is assigned only when set, so
// subscribers see no needless change.
void WebsiteBlockingStore::cancelObservations() {
    for (const auto& observation : observations_) observation->cancel();
    observations_.clear();
    if (*isTokenRefused) isTokenRefused = false;
}

// Recomputes only when nothing is cached or the focus session differs from the cached one, and a
// new snapshot empties the cache through the constructor's subscription; callers holding a
// returned pointer keep their rows after the cache is replaced.
std::shared_ptr<const std::vector<MacRoutine>> WebsiteBlockingStore::routineRows(
    const std::optional<FocusSession>& focusSession) const {
    if (!routineRows_ || routineRows_->focusSession != focusSession) {
        routineRows_ =
            RoutineRows{.focusSession = focusSession,
                        .rows = std::make_shared<const std::vector<MacRoutine>>(macRoutines(*snapshot, focusSession))};
    }
    return routineRows_->rows;
}

// accountSetupState returns to loading, which accountSetupStateForSettings never yields, so the
// next settings delivery always rebuilds; hasLoadedBlocklists false likewise makes the next
// blocklists delivery apply even when it is empty.
void WebsiteBlockingStore::clearAccountData() {
    isPerformingRoutineAction = false;
    routineActionError = std::nullopt;
    onboardingError = std::nullopt;
    accountSetupState = MacAccountSetupState::loading;
    hasLoadedBlocklists = false;
    optimisticRoutineActivationById = std::map<std::string, bool>{};
    blocklists_.clear();
    filters_.clear();
    scheduledSessions_.clear();
    timezone_.reset();
    // Assigning the snapshot also empties the row cache.
    snapshot = WebsiteBlockingSnapshot::empty();
}

// A query answers again with what it answered before whenever it is reopened
// (after every save): the snapshot stays as it is, so nothing that follows it
// enforces, keeps or renders again for nothing.
void WebsiteBlockingStore::applyBlocklists(std::optional<std::vector<WebsiteBlocklist>> delivered) {
    platform::assertOnMainActor();
    // An absent list is treated as an empty one.
    std::vector<WebsiteBlocklist> blocklists = std::move(delivered).value_or(std::vector<WebsiteBlocklist>{});
    // Skipping starts only after one delivery has been applied, so the first delivery, even an
    // empty list, marks the blocklists loaded.
    if (*hasLoadedBlocklists && blocklists == blocklists_) return;
    blocklists_ = std::move(blocklists);
    // Routines already held are matched against the new lists before the snapshot is rebuilt.
    shareSites(scheduledSessions_, blocklists_);
    hasLoadedBlocklists = true;
    rebuildSnapshot();
}

// Skipped when equal to what is held, so an empty first delivery after a clear rebuilds nothing.
void WebsiteBlockingStore::applyFilters(std::vector<WebsiteFilter> delivered) {
    if (delivered == filters_) return;
    filters_ = std::move(delivered);
    rebuildSnapshot();
}

void WebsiteBlockingStore::applyScheduledSessions(
    std::optional<std::vector<ScheduledWebsiteBlockingSession>> delivered) {
    std::vector<ScheduledWebsiteBlockingSession> routines =
        std::move(delivered).value_or(std::vector<ScheduledWebsiteBlockingSession>{});
    // Matched against the blocklists held now; applyBlocklists repeats the matching when the lists
    // arrive later.
    shareSites(routines, blocklists_);
    const bool changed = routines != scheduledSessions_;
    scheduledSessions_ = std::move(routines);
    // Runs on every delivery, even an unchanged one, because the public map may have gained
    // entries since the last delivery.
    pruneOptimisticRoutineActivations();
    if (changed) rebuildSnapshot();
}

void WebsiteBlockingStore::applyUserSettings(std::optional<WebsiteBlockingUserSettings> delivered) {
    // Absent settings mean no timezone and a full onboarding still needed.
    const std::optional<std::string> timezone = delivered ? delivered->timezone : std::nullopt;
    const MacAccountSetupState setupState =
        delivered ? accountSetupStateForSettings(*delivered) : MacAccountSetupState::needsFullOnboarding;
    // Rebuilds only when the timezone or the setup state moved; settings delivered again
    // unchanged, as after a save, leave both as they were.
    if (timezone == timezone_ && setupState == *accountSetupState) return;
    timezone_ = timezone;
    accountSetupState = setupState;
    rebuildSnapshot();
}

// An entry is dropped once the delivered routine reports the same activation: {"a": true} loses
// "a" when routine a arrives activated true, but keeps it while a arrives false or without a
// value.
void WebsiteBlockingStore::pruneOptimisticRoutineActivations() {
    std::map<std::string, bool> pending = *optimisticRoutineActivationById;
    for (const ScheduledWebsiteBlockingSession& routine : scheduledSessions_) {
        if (!routine.activated) continue;
        if (auto entry = pending.find(routine.id); entry != pending.end() && entry->second == *routine.activated) {
            pending.erase(entry);
        }
    }
    // Pruning only removes entries, so equal sizes mean nothing was removed and nothing is
    // republished.
    if (pending.size() != optimisticRoutineActivationById->size()) optimisticRoutineActivationById = std::move(pending);
}

// Settings are written back in one form: status "complete" and hasCompletedOnboarding true only
// when setup is complete, and skipped always false. accountSetupStateForSettings on this snapshot
// therefore gives complete exactly when the store's state is complete.
void WebsiteBlockingStore::rebuildSnapshot() {
    const bool complete = *accountSetupState == MacAccountSetupState::complete;
    snapshot = WebsiteBlockingSnapshot{
        .blocklists = blocklists_,
        .filters = filters_,
        .scheduledSessions = scheduledSessions_,
        .timezone = timezone_,
        .accountSetupStatus = complete ? std::optional<std::string>("complete") : std::nullopt,
        .hasCompletedOnboarding = complete,
        .hasSkippedOnboarding = false,
    };
}

boost::asio::awaitable<bool> WebsiteBlockingStore::saveDistractionSet(AuthToken token, WebsiteBlocklist blocklist,
                                                                      std::vector<std::string> urls,
                                                                      std::vector<std::string> selectedFilterIds) {
    // Rejected before any write: the result is false, the error is shown, and the busy flag is
    // left alone.
    if (!hasContent(urls, selectedFilterIds)) {
        routineActionError = std::string(emptyDistractionSetMessage);
        co_return false;
    }
    // The write awaitable does not run until runSave awaits it, so nothing is sent when another
    // save holds the busy flag.
    co_return co_await runSave(
        token, distractionSetSaveFailedMessage,
        routineController_->updateBlocklist(token, blocklist.id, blocklist.name.value_or("Routine"), std::move(urls),
                                            std::move(selectedFilterIds)));
}

boost::asio::awaitable<bool> WebsiteBlockingStore::saveRoutine(AuthToken token, MacRoutine routine,
                                                               MacRoutineDraft draft) {
    // Every error is reported, one message per line; nameRequired with dayRequired gives "Session
    // name is required." and "At least one day must be selected." on two lines.
    const std::vector<MacRoutineValidationError> errors = draft.validationErrors();
    if (!errors.empty()) {
        std::vector<std::string_view> messages;
        for (MacRoutineValidationError error : errors) messages.push_back(validationMessage(error));
        routineActionError = fmt::format("{}", fmt::join(messages, "\n"));
        co_return false;
    }
    // Chosen by the row: the manual Deep Work row has no routine behind it.
    boost::asio::awaitable<void> write =
        routine.scheduledSession
            ? routineController_->updateScheduledSession(token, routine.scheduledSession->id, std::move(draft))
            : routineController_->updateFocusSessionBlocklists(token, routine.id, std::move(draft.blocklistIds));
    co_return co_await runSave(token, routineSaveFailedMessage, std::move(write));
}

boost::asio::awaitable<bool> WebsiteBlockingStore::runSave(AuthToken token, std::string_view failureMessage,
                                                           boost::asio::awaitable<void> write) {
    // Holds the store alive across the suspension, in case its last other owner lets go while the
    // write runs.
    const auto keepAlive = shared_from_this();
    // A second save while one runs returns false at once, without awaiting its write or touching
    // the error.
    if (*isPerformingRoutineAction) co_return false;
    isPerformingRoutineAction = true;
    routineActionError = std::nullopt;
    // Taken before the write so restartAfterWrite can tell whether a start or reset happened while
    // it ran.
    const std::uint64_t generation = generation_;
    std::exception_ptr failure;
    // Any exception, including the cancellation the unavailable controllers throw, is kept as the
    // failure.
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        routineActionError = routineFailureMessage(failureMessage, failure);
        isPerformingRoutineAction = false;
        co_return false;
    }
    isPerformingRoutineAction = false;
    restartAfterWrite(token, generation);
    co_return true;
}

boost::asio::awaitable<void> WebsiteBlockingStore::provisionOnboarding(AuthToken token) {
    const auto keepAlive = shared_from_this();
    // Captured before the await, as in runSave, so a start or reset in the meantime stops the
    // restart.
    const std::uint64_t generation = generation_;
    try {
        co_await onboardingController_->ensureOnboardingProvisioned(token);
    } catch (...) {
        logger_.error("Onboarding provisioning failed: {}",
                      platform::Public{sync::localizedDescription(std::current_exception())});
        // The failure is only logged, and the queries are not reopened.
        co_return;
    }
    restartAfterWrite(token, generation);
}

void WebsiteBlockingStore::restartAfterWrite(const AuthToken& token, std::uint64_t generation) {
    // Suppose a save begins at generation 3 for token A. It reopens the queries only if A is still
    // observed and generation_ is still 3. If two writes started at 3, the first success restarts
    // to 4, and the second then finds 4 and does not restart. start without reset keeps the data,
    // and the apply methods' equality checks skip the repeated answers.
    if (observedTokenRawValue_ == token.rawValue && generation_ == generation) start(token, false);
}

}  // namespace tidewell
