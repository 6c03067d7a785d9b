/*
 * Builds a gtest fixture for the onboarding and app selection views. A temporary folder holds real
 * desktop entries and the selections file, and the process environment is pointed at that folder.
 * The views run in a view host driven by a main actor and a manual clock. Tests write entries with
 * writeEntry, then call show to create the host; settle, finishScan, press, shows and texts all
 * read host, so they need show to have run first. Members are initialised in declaration order, so
 * folder exists before the paths built from it, and mainActor, clock and environment exist before
 * services takes them.
 */
#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "onboarding/AppSelectionServices.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/logging/Logger.h"
#include "platform/ui/ViewHost.h"
#include "support/AsyncTesting.h"
#include "support/TemporaryFolder.h"
#include "support/ViewButtons.h"

#include "support/platform/appkit/InMemoryOpenPanel.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::testing {

// Real desktop entries and a real selections file in a temporary folder, a
// view host on a main actor and a manual clock, and the services the app
// selection and onboarding views use.
class OnboardingFixture : public ::testing::Test {
protected:
    OnboardingFixture() {
        // Under the XDG base directory layout, applications are looked up in an applications
        // folder under each of these roots, which is why userApps and systemApps sit under home
        // and share.
        environment.set("XDG_DATA_HOME", (folder / "home").string());
        environment.set("XDG_DATA_DIRS", (folder / "share").string());
        // Only the system directory is made here; writeEntry creates the user one, or any other,
        // when a test writes into it.
        std::filesystem::create_directories(systemApps);
    }

    std::filesystem::path writeEntry(const std::filesystem::path& directory, const std::string& id,
                                     const std::string& name, const std::string& extra = {}) const {
        std::filesystem::create_directories(directory);
        const auto path = directory / (id + ".desktop");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when the path is returned. For example, writeEntry(systemApps, "org.a", "A")
        // writes org.a.desktop with Name=A and Exec=org.a. Anything in extra is appended verbatim,
        // so it should be whole lines ending in a newline.
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << id << "\n" << extra;
        return path;
    }

    // Builds the record the store would hold for an app picked from systemApps, with its path
    // pointing at the entry that writeEntry would write for the same id; addedAt is in seconds.
    MacBlockedApp chosen(const std::string& id, const std::string& name, double addedAt = 1'700'000'000) const {
        return {.bundleIdentifier = id,
                .displayName = name,
                .appPath = (systemApps / (id + ".desktop")).string(),
                .bookmarkData = std::nullopt,
                .addedAt = platform::Instant(std::chrono::duration<double>(addedAt))};
    }

    // Shows the view: its first render runs its appear hooks, and what they
    // changed is rendered at once.
    std::shared_ptr<platform::ui::ViewHost> show(platform::ui::View view) {
        // Replaces any host from an earlier show, so each call starts a fresh render of the new
        // view.
        host = platform::ui::ViewHost::create(std::move(view), mainActor, clock);
        host->tree();
        host->tree();
        return host;
    }

    // Runs what the main actor has ready: hooks, renders, posted work.
    void settle() {
        // Renders once more after draining the actor, so tree() reflects whatever the drained work
        // changed.
        mainActor.runUntilIdle();
        host->tree();
    }

    // Lets the background scan of installed applications post its result,
    // waiting for it while the screen still shows it scanning.
    void finishScan() {
        settle();
        while (shows("Loading apps")) {
            // Each pass must run exactly one posted handler. If the scan never posts, the
            // assertion fails and returns from this function instead of looping forever.
            ASSERT_EQ(runOnePosted(mainActor.context()), 1u);
            settle();
        }
    }

    const platform::ui::Node& tree() { return host->tree(); }
    bool shows(std::string_view text) { return tree().findText(text) != nullptr; }
    const platform::ui::Node* button(std::string_view text) { return findButton(tree(), text); }
    bool press(std::string_view text) {
        const auto* found = button(text);
        // A missing button is recorded as a test failure, but the test goes on; press then returns
        // false without touching the host.
        EXPECT_NE(found, nullptr) << "no button " << text;
        if (!found) return false;
        const bool pressed = host->press(*found);
        // Settles after the press, so the next tree() already shows its effects.
        settle();
        return pressed;
    }
    // With no matcher, every text node is returned, in the order findAll visits them.
    std::vector<std::string> texts(const std::function<bool(const platform::ui::Node&)>& matches = {}) {
        std::vector<std::string> found;
        for (const auto* node : tree().findAll([&](const platform::ui::Node& node) {
                 return node.is<platform::ui::kind::Text>() && (!matches || matches(node));
             }))
            found.push_back(node->as<platform::ui::kind::Text>()->text);
        return found;
    }

    TemporaryFolder folder;
    std::filesystem::path systemApps = folder / "share" / "applications";
    std::filesystem::path userApps = folder / "home" / "applications";
    std::filesystem::path selectionsFile = folder / "config" / "Tidewell" / "MacAppBlockingSelections.json";
    platform::InMemoryProcessEnvironment environment;
    platform::MainActor mainActor;
    platform::ManualClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000))};
    std::shared_ptr<platform::InMemoryOpenPanel> openPanel = std::make_shared<platform::InMemoryOpenPanel>();
    std::shared_ptr<const AppSelectionServices> services = std::make_shared<const AppSelectionServices>(
        AppSelectionServices{mainActor, clock, environment, openPanel, "tidewell"});
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore = std::make_shared<MacAppBlockingSelectionStore>(
        selectionsFile, std::chrono::system_clock::time_point(), platform::Logger("tests", "MacAppBlocking", log));
    std::shared_ptr<platform::ui::ViewHost> host;
};

}  // namespace tidewell::testing
