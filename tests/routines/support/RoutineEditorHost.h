#pragma once

#include "account/DeploymentConnection.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/View.h"
#include "routines/RoutineDetailScreen.h"

namespace tidewell::testing {

// The popover's editor host: shows the editor with the store's newest snapshot at every change.
struct RoutineEditorHost {
    RoutineDetailScreen screen;
    // Whether the editor is told that Tidewell waits for its connection.
    std::shared_ptr<DeploymentConnection> connection = std::make_shared<DeploymentConnection>();

    platform::ui::View body(platform::ui::BuildContext& context) const {
        platform::ui::observeObject(context, "store", screen.blockingDataStore);
        platform::ui::observeObject(context, "connection", connection);
        RoutineDetailScreen shown = screen;
        shown.snapshot = *screen.blockingDataStore->snapshot;
        shown.isWaitingForConnection = *connection->isWaitingForConnection;
        return shown;
    }
};

}  // namespace tidewell::testing
