#pragma once

#include "app/shell/AppDelegate.h"
#include "app/shell/MenuBarWindow.h"
#include "app/shell/ServedMenuBarWindow.h"

#include "app/MenuBarTesting.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/ui/Text.h"
#include "support/browser/HeadlessChromium.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

// The application over in-memory stores, its menu-bar window served on
// loopback for headless Chromium; what it asks the browser to open is kept in
// `opened`. A test launches it once it has put in any parts of its own.
class ServedMenuBarFixture : public ::testing::Test {
protected:
    ServedMenuBarFixture() {
        components.shownStatusItem = window;
        components.shownPopover = window;
        components.alerts = window;
        components.application.shouldTerminate = [this] { return delegate.applicationShouldTerminate(); };
        components.application.onTerminate = [this] { ++terminations; };
        components.makePopoverContent = [](const app::PopoverContentInputs&) {
            return platform::ui::Text("Popover content");
        };
    }

    void launchSignedIn() { testing::launchSignedIn(components, delegate, mainActor); }
    void run(boost::asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }
    void deliver(std::optional<FocusSession> value) { components.focusClient->sessionQueries.back()->deliver(value); }

    static std::string js(std::string_view text) { return nlohmann::json(text).dump(); }
    // Whether the page shows the element with that identifier: the closed popover and menu stay in the page, unseen.
    static std::string isShown(std::string_view identifier, bool shown) {
        return "document.getElementById(" + js(identifier) +
               ").checkVisibility({opacityProperty: true}) === " + (shown ? "true" : "false");
    }

    platform::MainActor mainActor;
    platform::ManualClock clock{startOfTest};
    InMemoryAppComponents components{mainActor, clock};
    std::shared_ptr<app::TidewellCommandCenter> commandCenter = std::make_shared<app::TidewellCommandCenter>();
    std::shared_ptr<app::MenuBarWindow> window = std::make_shared<app::MenuBarWindow>(commandCenter);
    TemporaryFolder runtime;
    std::vector<std::string> opened;
    int terminations = 0;
    std::function<bool(const platform::URL&)> recordOpened = [this](const platform::URL& url) {
        opened.push_back(url.absoluteString());
        return true;
    };
    app::ServedMenuBarWindow served{window, mainActor, clock, runtime.path(), recordOpened, components.logger()};
    app::AppDelegate delegate{components, *commandCenter, mainActor, clock};
    HeadlessChromium browser{mainActor.context()};
};

}  // namespace tidewell::testing
