#pragma once

#include "app/popover/ContentView.h"

#include "app/InMemoryApp.h"
#include "app/LargeAccount.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/appkit/InMemoryOpenPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewell::app {

// How large the account is: its routines, each blocking one blocklist in
// turn, and its blocklists of distinct sites, each with one application.
struct LargeAccountSize {
    int routines = 0;
    int blocklists = 0;
    int sitesPerBlocklist = 0;
};

// Routines "routine-0" … of which the even ones run now and the odd ones
// do not, in windows that each need the calendar.
inline std::vector<ScheduledWebsiteBlockingSession> scheduledRoutines(const LargeAccountSize& size) {
    std::vector<ScheduledWebsiteBlockingSession> routines;
    for (int routine = 0; routine < size.routines; ++routine)
        routines.push_back(ScheduledWebsiteBlockingSession{
            .id = "routine-" + std::to_string(routine),
            .name = "Routine " + std::to_string(routine),
            .activated = true,
            .startTimeHour = routine % 2 == 0 ? 0 : 22,
            .endTimeHour = 23,
            .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
            .blocklistIds = {"blocklist-" + std::to_string(routine % size.blocklists)}});
    return routines;
}

// The app signed in to a large account, with the popover's content on `tab`
// shown by a view host.
struct LargeAccountPopover {
    // The popover's services keep it by reference, so it outlives the app.
    platform::InfoDictionary info{{{"CFBundleVersion", std::string("42")}}};
    InMemoryApp app;
    // What the account's queries delivered.
    std::vector<WebsiteBlocklist> blocklists;
    std::vector<ScheduledWebsiteBlockingSession> routines;
    WebsiteBlockingUserSettings settings{.timezone = "Europe/Berlin", .hasCompletedOnboarding = true};
    std::shared_ptr<platform::ui::ViewHost> host;

    LargeAccountPopover(PopoverTab tab, const LargeAccountSize& size) {
        const auto url = *platform::URL::fromString("https://tidewell.test/desktop-auth");
        const auto services = std::make_shared<const PopoverServices>(
            PopoverServices{std::make_shared<const AppSelectionServices>(
                                AppSelectionServices{app.mainActor, app.clock, app.environment,
                                                     std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
                            info, [](const platform::URL&) {},
                            std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
                                std::make_shared<platform::InMemoryPasteboard>(), url, [](const platform::URL&) {},
                                platform::Logger("bench", "popover", std::make_shared<platform::MemoryLogSink>())})});
        app.components.makePopoverContent = [services, tab](const PopoverContentInputs& inputs) {
            return ContentView{.inputs = inputs, .initialState = {.selectedTab = tab}, .services = services};
        };
        app.launchSignedIn();
        // Every blocklist has an application, so the popover shows its tabs rather than the onboarding.
        blocklists = largeAccountBlocklists(size.blocklists, size.sitesPerBlocklist, 1,
                                            *app.controller().stores().appBlockingSelectionStore,
                                            platform::Instant(app.clock.now()));
        routines = scheduledRoutines(size);
        app.deliverAccount(blocklists, routines, settings, FocusSession{.id = "session"});
        host = platform::ui::ViewHost::create(app.components.popover->content, app.mainActor, app.clock);
    }
};

}  // namespace tidewell::app
