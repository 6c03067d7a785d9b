#pragma once

#include "platform/appkit/InMemoryPanel.h"
#include "platform/appkit/ScreenSet.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tidewell::platform {

// Screens that a test plugs in and unplugs, with panels that only remember.
class InMemoryScreenSet final : public ScreenSet {
public:
    std::vector<Screen> screens() const override { return screens_; }
    std::shared_ptr<Panel> makePanel(const Screen& screen, const PanelConfiguration& configuration) override;
    void activateIgnoringOtherApps() override { ++activationCount_; }

    void plug(Screen screen) { screens_.push_back(std::move(screen)); }
    // Detaches every screen with that key.
    void unplug(std::string_view key);

    // Every panel made so far that is still alive, in the order they were made.
    std::vector<std::shared_ptr<InMemoryPanel>> panels() const;
    int activationCount() const { return activationCount_; }

private:
    std::vector<Screen> screens_;
    std::vector<std::weak_ptr<InMemoryPanel>> panels_;
    int activationCount_ = 0;
};

}  // namespace tidewell::platform
