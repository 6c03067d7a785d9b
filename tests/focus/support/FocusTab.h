#pragma once

#include "account/AuthToken.h"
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
    platform::MainActor& mainActor;
    platform::Clock& clock;

    platform::ui::View body(platform::ui::BuildContext& context) const {
        platform::ui::observeObject(context, "store", store);
        const auto session = store->session();
        if (!session) return platform::ui::Text("No session");
        return FocusSessionControlsView{token, *session, store, services, mainActor, clock};
    }
};

}  // namespace tidewell::testing
