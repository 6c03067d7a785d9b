#pragma once

#include "platform/async/MainActor.h"
#include "platform/logging/Logger.h"
#include "platform/reactive/Published.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <string>

namespace tidewell::platform {

// A small screen with one of each control the served page sends back, over a
// store the tests change from outside.
struct FocusSession {
    Published<int> minutes{25};
    int cancels = 0;
    int quits = 0;
    std::string site;
    std::string submitted;
    bool blockApps = false;
};

struct FocusScreen {
    std::shared_ptr<FocusSession> session;

    ui::View body() const {
        using namespace ui;
        const auto shared = session;
        const Binding<std::string> site([shared] { return shared->site; },
                                        [shared](std::string text) { shared->site = std::move(text); });
        const Binding<bool> blockApps([shared] { return shared->blockApps; },
                                      [shared](bool value) { shared->blockApps = value; });
        // Past half an hour the same button means something else.
        const std::string cancelTitle = shared->minutes.value() > 30 ? "Stop focusing" : "Cancel";
        return VStack({
            Text(std::to_string(shared->minutes.value()) + " minutes"),
            Button(cancelTitle, [shared] { ++shared->cancels; }).identifier("cancel"),
            Text("Cancels: " + std::to_string(shared->cancels)),
            TextField("Site", site).onSubmit([shared] {
                shared->submitted = shared->site;
                shared->site.clear();
            }),
            Text("Site: " + shared->site),
            Text("Submitted: " + shared->submitted),
            Toggle(Text("Block apps"), blockApps),
            Text(shared->blockApps ? "Apps blocked" : "Apps allowed"),
            Button("Quit", [shared] { ++shared->quits; }).keyboardShortcut({"q", true}),
            Button("Disabled quit", [shared] { shared->quits += 100; }).keyboardShortcut({"w", true}).disabled(true),
            Text("Quits: " + std::to_string(shared->quits)),
        });
    }
};

// The focus screen shown by a host that follows its store, with a log to read.
struct FocusScreenTest : ::testing::Test {
    // Keeps servers' deadlines; made first, so it outlives the tasks of the actor that wait on it.
    VirtualMonotonicClock deadlines;
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + std::chrono::hours(1000)};
    std::shared_ptr<FocusSession> session = std::make_shared<FocusSession>();
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    std::shared_ptr<ui::ViewHost> host = ui::ViewHost::create(FocusScreen{session}, mainActor, clock);

    FocusScreenTest() { host->observe(session->minutes.publisher()); }

    Logger logger() const { return Logger("test", "page", log); }
};

}  // namespace tidewell::platform
