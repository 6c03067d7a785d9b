#include "app/shell/BlockingEnforcement.h"

#include "blocking/apps/BlockedApps.h"
#include "platform/async/MainActorAssertion.h"

#include <numeric>

namespace tidewell::app {

namespace {

// The session the account holds, leaving out a debug preview: a preview may
// change what the status item shows, never what is enforced.
std::optional<FocusSession> loadedSession(const FocusSessionStore& store) {
    if (const auto* loaded = std::get_if<FocusSessionStore::State::Loaded>(&store.state->state)) return loaded->value;
    return std::nullopt;
}

bool hasLoaded(const FocusSessionStore& store) {
    return std::holds_alternative<FocusSessionStore::State::Loaded>(store.state->state);
}

// Every query has answered once since the last start: the setup state is known only from the settings.
bool hasLoaded(const WebsiteBlockingStore& store) {
    return *store.hasLoadedBlocklists && *store.accountSetupState != MacAccountSetupState::loading;
}

std::int64_t countSelectedApps(const SelectionsByBlocklistId& selections) {
    return std::accumulate(
        selections.begin(), selections.end(), std::int64_t{0},
        [](std::int64_t sum, const auto& entry) { return sum + static_cast<std::int64_t>(entry.second.size()); });
}

}  // namespace

BlockingEnforcement::BlockingEnforcement(AppStores stores,
                                         std::shared_ptr<WebsiteBlockingControlling> websiteBlockingController,
                                         std::shared_ptr<AppBlockingControlling> appBlockingController,
                                         std::shared_ptr<EnforcementSnapshotFile> snapshotFile)
    : stores_(std::move(stores)),
      blockingCoordinator_(std::move(websiteBlockingController)),
      appBlockingEnforcementStore_(std::make_shared<AppBlockingEnforcementStore>()),
      appBlockingCoordinator_(std::move(appBlockingController)),
      snapshotFile_(std::move(snapshotFile)) {}

BlockingEnforcement::Inputs BlockingEnforcement::inputs() const {
    const auto& focusSessionStore = *stores_.focusSessionStore;
    const auto& routineStore = *stores_.blockingDataStore;
    const AuthStore& authStore = *stores_.authStore;
    const AuthToken* token = authStore.token();
    const EnforcementSnapshot* kept = this->kept();
    // A stored token the keyring has not given (yet) or no longer holds is no
    // sign-out: until someone signs in or out, what was kept is enforced,
    // whosever it was, as in a start without the deployment.
    const bool serveKept =
        token ? kept && kept->subject == token->userInfo.subject
              : !authStore.hasSignedInOrOutSinceStart() || (held_ && kept && kept->subject == authStore.lastSubject());
    if (!serveKept) kept = nullptr;
    return Inputs{
        .session = kept && !hasLoaded(focusSessionStore) ? kept->focusSession : loadedSession(focusSessionStore),
        .routines = kept && !hasLoaded(routineStore) ? kept->routines : *routineStore.snapshot,
    };
}

const EnforcementSnapshot* BlockingEnforcement::kept() const {
    return snapshotFile_ && snapshotFile_->kept() ? &*snapshotFile_->kept() : nullptr;
}

void BlockingEnforcement::routinesChanged() {
    blockedDomainsCache_.reset();
    lastTriggers_.reset();
}

void BlockingEnforcement::selectionsChanged() {
    lastTriggers_.reset();
}

void BlockingEnforcement::keepSnapshot() {
    const AuthToken* token = stores_.authStore->token();
    if (!token || !hasLoaded(*stores_.focusSessionStore) || !hasLoaded(*stores_.blockingDataStore)) return;
    const std::optional<FocusSession> session = loadedSession(*stores_.focusSessionStore);
    const WebsiteBlockingSnapshot& routines = *stores_.blockingDataStore->snapshot;
    // Every notice of the focus session asks; the routines are copied only when something kept differs.
    if (const auto& kept = snapshotFile_->kept(); kept && kept->subject == token->userInfo.subject &&
                                                  kept->focusSession == session && kept->routines == routines) {
        snapshotFile_->retry();
        return;
    }
    const bool changed = snapshotFile_->keep(
        EnforcementSnapshot{.subject = token->userInfo.subject, .focusSession = session, .routines = routines});
    // The cache may still read the kept routines, which have just changed in place.
    if (changed && blockedDomainsCacheRoutines_ == &snapshotFile_->kept()->routines) blockedDomainsCache_.reset();
}

void BlockingEnforcement::enforce(const Inputs& inputs, platform::Instant now) {
    platform::assertOnMainActor();
    // What a failed write could not keep is written again on every run until it is.
    if (snapshotFile_) snapshotFile_->retry();
    const std::optional<FocusSession>& session = inputs.session;
    const WebsiteBlockingSnapshot& snapshot = inputs.routines;
    if (!blockedDomainsCache_ || blockedDomainsCacheRoutines_ != &snapshot) {
        blockedDomainsCache_.emplace(snapshot);
        blockedDomainsCacheRoutines_ = &snapshot;
        routineBoundaryMinutes_ = routineBoundaryMinutes(snapshot);
        lastTriggers_.reset();
    }
    Triggers triggers{
        .sessionBlocklistIds =
            session && isFocusSessionBlocking(*session, now) ? session->blocklistIds : std::vector<std::string>{},
        .pausedRoutineIds = stores_.routineBreakStore->pausedScheduledSessionIds(now),
        .routineSpan = routineSpan(now, snapshot, routineBoundaryMinutes_),
    };
    if (triggers == lastTriggers_) return;
    lastTriggers_ = std::move(triggers);

    const auto blocklistIds = activeBlocklistIds(session, snapshot, now, lastTriggers_->pausedRoutineIds);
    stores_.blockingEnforcementStore->setState(
        WebsiteBlockingEnforcementState{blockedDomainsCache_->blockedDomains(blocklistIds)});
    blockingCoordinator_.apply(stores_.blockingEnforcementStore->state().blockedDomains);

    const auto& selections = stores_.appBlockingSelectionStore->selectionsByBlocklistId();
    appBlockingEnforcementStore_->setState(AppBlockingEnforcementState{
        blocklistIds, uniqueBlockedApps(blockedAppsForBlocklistIds(blocklistIds, selections))});
    appBlockingCoordinator_.apply(appBlockingEnforcementStore_->state().blockedApps);
    selectedAppCount_ = countSelectedApps(selections);
}

void BlockingEnforcement::release(bool forgetSnapshot) {
    platform::assertOnMainActor();
    if (snapshotFile_ && forgetSnapshot) snapshotFile_->forget();
    lastTriggers_.reset();
    stores_.blockingEnforcementStore->setState(WebsiteBlockingEnforcementState::empty());
    blockingCoordinator_.apply(stores_.blockingEnforcementStore->state().blockedDomains);
    appBlockingEnforcementStore_->setState(AppBlockingEnforcementState::empty());
    appBlockingCoordinator_.apply(appBlockingEnforcementStore_->state().blockedApps);
}

BlockingQuitState BlockingEnforcement::quitState() const {
    return BlockingQuitState{
        .isWebsiteBlockingActive = !stores_.blockingEnforcementStore->state().blockedDomains.empty(),
        .isAppBlockingActive = !appBlockingEnforcementStore_->state().blockedApps.empty(),
        .isRoutineBreakActive = stores_.routineBreakStore->isBreakActive(),
    };
}

}  // namespace tidewell::app
