#pragma once

#include "platform/appkit/ScreenSet.h"

namespace tidewell::platform {

// The program's screens on Linux: it holds no connection to the window
// system, so no screen is attached, nothing can be covered and activating
// does nothing.
class HeadlessScreenSet final : public ScreenSet {
public:
    std::vector<Screen> screens() const override { return {}; }
    std::shared_ptr<Panel> makePanel(const Screen& screen, const PanelConfiguration& configuration) override;
    void activateIgnoringOtherApps() override {}
};

}  // namespace tidewell::platform
