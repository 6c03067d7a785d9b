#pragma once

#include "account/AuthToken.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/async/MainActor.h"
#include "platform/ui/View.h"
#include "routines/WebsiteBlockingStore.h"

#include <functional>
#include <memory>
#include <string_view>

namespace tidewell {

// What the routine editor was opened for: editing one routine, as its row
// was when the editor opened.
struct RoutineDetailMode {
    MacRoutine routine;

    static RoutineDetailMode edit(MacRoutine routine) { return {std::move(routine)}; }
};

// The routine editor: whether the routine is enabled, and the custom sites and
// catalogue filters of its first blocklist. Edits stay in the editor's own
// state, which survives new inputs for the same routine, until Save sends
// them through the routine store or Cancel drops them.
struct RoutineDetailScreen {
    static constexpr std::string_view noBlocklistMessage = "No blocklist is attached to this routine.";

    RoutineDetailMode mode;
    AuthToken token;
    WebsiteBlockingSnapshot snapshot;
    std::shared_ptr<WebsiteBlockingStore> blockingDataStore;
    std::shared_ptr<MacAppBlockingSelectionStore> appBlockingSelectionStore;
    std::function<void()> onSelectApps;
    std::function<void()> onBack;
    // Where the save runs as one task.
    platform::MainActor& mainActor;
    // Tidewell cannot reach the deployment: a save waits for it, and the
    // editor may be left meanwhile.
    bool isWaitingForConnection = false;

    platform::ui::View body() const;
};

}  // namespace tidewell
