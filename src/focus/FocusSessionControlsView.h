#pragma once

#include "account/AuthToken.h"
#include "blocking/records/FocusSession.h"
#include "design/ErrorDetailsView.h"
#include "focus/FocusSessionStore.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <memory>

namespace tidewell {

// The focus tab's timer dial and the buttons that start, stop, complete, skip
// and end focus and break periods through the store, refreshed every second.
// It keeps the timer selection it shows in step with the store's, which the
// advance gesture uses, and shows the store's last action error below.
struct FocusSessionControlsView {
    AuthToken token;
    FocusSession session;
    std::shared_ptr<FocusSessionStore> focusSessionStore;
    std::shared_ptr<const ErrorDetailsServices> errorDetailsServices;
    // Where the buttons' tasks run, and what says when a press happened.
    platform::MainActor& mainActor;
    platform::Clock& clock;
    // Tidewell cannot reach the deployment: a change waits for it.
    bool isWaitingForConnection = false;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
