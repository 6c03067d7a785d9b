#pragma once

#include "app/shell/AppDelegate.h"

#include "app/MenuBarTesting.h"
#include "platform/foundation/ProcessEnvironment.h"

#include <optional>
#include <vector>

namespace tidewell::app {

// The application over the tests' in-memory parts on a manual clock. A
// benchmark puts in any parts of its own, launches it signed in, and then
// answers the account's queries as the backend would.
struct InMemoryApp {
    // Services a benchmark builds keep the environment by reference, so it outlives the app's parts.
    platform::InMemoryProcessEnvironment environment;
    platform::MainActor mainActor;
    platform::ManualClock clock{testing::startOfTest};
    testing::InMemoryAppComponents components{mainActor, clock};
    TidewellCommandCenter commandCenter;
    AppDelegate delegate{components, commandCenter, mainActor, clock};

    void launchSignedIn() {
        (void)KeychainAuthTokenStore(components.keychain, "service", "account").save(testing::validToken());
        delegate.applicationDidFinishLaunching(environment);
        mainActor.runUntilIdle();
    }

    void deliverAccount(std::vector<WebsiteBlocklist> blocklists, std::vector<ScheduledWebsiteBlockingSession> routines,
                        WebsiteBlockingUserSettings settings, std::optional<FocusSession> focusSession) {
        deliverRoutineQueries(std::move(blocklists), std::move(routines), std::move(settings));
        components.focusClient->sessionQueries.back()->deliver(std::move(focusSession));
        mainActor.runUntilIdle();
    }

    // Answers the routine store's latest queries, as the backend does on each subscription.
    void deliverRoutineQueries(std::vector<WebsiteBlocklist> blocklists,
                               std::vector<ScheduledWebsiteBlockingSession> routines,
                               WebsiteBlockingUserSettings settings) {
        auto& backend = *components.routineBackend;
        backend.blocklistQueries.back()->deliver(std::move(blocklists));
        backend.filterQueries.back()->deliver({});
        backend.routineQueries.back()->deliver(std::move(routines));
        backend.settingsQueries.back()->deliver(std::move(settings));
    }

    MenuBarController& controller() { return *delegate.menuBarController(); }
};

}  // namespace tidewell::app
