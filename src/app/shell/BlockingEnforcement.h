#pragma once

#include "app/common/AppStores.h"
#include "app/shell/EnforcementSnapshotFile.h"
#include "blocking/apps/AppBlockingControlling.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/policy/AppBlockingCoordinator.h"
#include "blocking/policy/BlockedDomainsCache.h"
#include "blocking/policy/BlockingQuitState.h"
#include "blocking/policy/EnforcementStore.h"
#include "blocking/policy/FocusBlockingCoordinator.h"
#include "blocking/policy/WebsiteBlockingControlling.h"
#include "platform/foundation/Instant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tidewell::app {

// Turns the focus session, the routines, the routine break and the
// application selections into the sites and applications blocked now, and
// keeps what it enforced from for a start without the deployment. It applies
// only what changed since its last run. Main actor only.
class BlockingEnforcement final {
public:
    // `snapshotFile` may be none: nothing is kept then.
    BlockingEnforcement(AppStores stores, std::shared_ptr<WebsiteBlockingControlling> websiteBlockingController,
                        std::shared_ptr<AppBlockingControlling> appBlockingController,
                        std::shared_ptr<EnforcementSnapshotFile> snapshotFile);

    // What enforcement reads: the live session and routines once they have
    // loaded; until then the kept ones, while the same subject is signed in,
    // or nobody has signed in or out since the start.
    struct Inputs {
        std::optional<FocusSession> session;
        const WebsiteBlockingSnapshot& routines;
    };
    Inputs inputs() const;

    // Works out and applies what `inputs` block at `now`; while nothing it
    // follows from changed, the last run's enforcement still holds.
    void enforce(const Inputs& inputs, platform::Instant now);
    // The routines or the selections changed: the next run enforces afresh.
    void routinesChanged();
    void selectionsChanged();

    bool keepsSnapshots() const { return snapshotFile_ != nullptr; }
    // What is kept, if anything, whether or not it is enforced now.
    const EnforcementSnapshot* kept() const;
    // Keeps the live session and routines once both have loaded.
    void keepSnapshot();
    // Releases every site and application; a real sign-out also forgets what is kept.
    void release(bool forgetSnapshot);

    // The sign-in failed while something blocks (the keychain, a refused
    // token): enforcement goes on, from the live stores while they answer and
    // from what is kept for the last signed-in subject once they do not.
    void hold() { held_ = true; }
    // Signed in again, or nothing blocks any more.
    void endHold() { held_ = false; }
    bool isHeld() const { return held_; }

    // The blocked sites and applications the last run published, and a running routine break.
    BlockingQuitState quitState() const;
    const std::shared_ptr<AppBlockingEnforcementStore>& appBlockingEnforcementStore() const {
        return appBlockingEnforcementStore_;
    }
    std::int64_t selectedAppCount() const { return selectedAppCount_; }

private:
    AppStores stores_;
    FocusBlockingCoordinator blockingCoordinator_;
    std::shared_ptr<AppBlockingEnforcementStore> appBlockingEnforcementStore_;
    AppBlockingCoordinator appBlockingCoordinator_;
    std::shared_ptr<EnforcementSnapshotFile> snapshotFile_;
    // Over the routines enforcement reads; dropped whenever they change.
    std::optional<BlockedDomainsCache> blockedDomainsCache_;
    const WebsiteBlockingSnapshot* blockedDomainsCacheRoutines_ = nullptr;
    std::vector<std::int64_t> routineBoundaryMinutes_;

    // What changes enforcement apart from the routines and the selections,
    // whose changes drop the last triggers.
    struct Triggers {
        // Those of the session while it blocks.
        std::vector<std::string> sessionBlocklistIds;
        std::set<std::string> pausedRoutineIds;
        std::optional<RoutineSpan> routineSpan;

        bool operator==(const Triggers&) const = default;
    };
    std::optional<Triggers> lastTriggers_;
    std::int64_t selectedAppCount_ = 0;
    bool held_ = false;
};

}  // namespace tidewell::app
