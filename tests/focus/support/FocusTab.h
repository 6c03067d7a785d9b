/*
 * Builds the focus tab's view the way the popover does, for tests of the controls. body makes the
 * build context observe both the store and the connection, then builds fresh controls from the
 * session the store currently shows. If the store shows none, it returns a No session text
 * instead.
 */
#pragma once

#include "account/AuthToken.h"
#include "account/DeploymentConnection.h"
#include "design/ErrorDetailsView.h"
#include "focus/FocusSessionControlsView.h"
#include "focus/FocusSessionStore.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Text.h"

#include <memory>

namespace tidewell::testing {

// The focus tab as the popover builds it: new controls for each session the
// store publishes, which keep their state.
struct FocusTab {
    AuthToken token;
    std::shared_ptr<FocusSessionStore> store;
    std::shared_ptr<const ErrorDetailsServices> services;
    // Held by reference, so the actor and the clock must outlive every tab built from them.
    platform::MainActor& mainActor;
    platform::Clock& clock;
    // Each tab gets its own connection, and its waiting flag is read into the controls on every
    // build.
    std::shared_ptr<DeploymentConnection> connection = std::make_shared<DeploymentConnection>();

    platform::ui::View body(platform::ui::BuildContext& context) const {
        platform::ui::observeObject(context, "store", store);
        platform::ui::observeObject(context, "connection", connection);
        const auto session = store->session();
        if (!session) return platform::ui::Text("No session");
        return FocusSessionControlsView{
            token, *session, store, services, mainActor, clock, *connection->isWaitingForConnection};
    }
};

}  // namespace tidewell::testing
