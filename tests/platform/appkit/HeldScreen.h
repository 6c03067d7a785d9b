#pragma once

#include "platform/reactive/Published.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace tidewell::platform {

// A timer whose start button names the preset chosen above it, a button
// that a change from outside turns into another, and a quit that asks first.
struct HeldTimer {
    bool longPreset = false;
    std::string started = "none";
    int skips = 0;
    // What the program changes on its own: a break that begins, a quit asked from elsewhere.
    Published<bool> onBreak{false};
    Published<bool> askingToQuit{false};
    int keeps = 0;
};

struct HeldScreen {
    std::shared_ptr<HeldTimer> timer;

    ui::View body() const {
        using namespace ui;
        const auto shared = timer;
        const std::string preset = shared->longPreset ? "60m" : "25m";
        const Binding<bool> asking([shared] { return shared->askingToQuit.value(); },
                                   [shared](bool shown) { shared->askingToQuit = shown; });
        return VStack({
                          Button("60m", [shared] { shared->longPreset = true; }).identifier("long"),
                          // Once started, the same button stops.
                          Button(shared->started == "none" ? "Start " + preset : "Stop",
                                 [shared, preset] { shared->started = shared->started == "none" ? preset : "stopped"; })
                              .identifier("start"),
                          Text("Started: " + shared->started),
                          Button(shared->onBreak.value() ? "End break" : "Skip", [shared] { ++shared->skips; })
                              .identifier("skip"),
                          Text("Skips: " + std::to_string(shared->skips)),
                          Button("Quit", [shared] { shared->askingToQuit = true; }).keyboardShortcut({"q", true}),
                      })
            .alert("Tidewell is protecting an active boundary", asking,
                   {{"Keep", AlertButton::Role::cancel, [shared] { ++shared->keeps; }}, {"Quit anyway"}});
    }
};

}  // namespace tidewell::platform
