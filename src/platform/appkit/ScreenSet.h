#pragma once

#include "platform/appkit/Panel.h"
#include "platform/appkit/Screen.h"

#include <memory>
#include <vector>

namespace tidewell::platform {

// The window system as far as covering the displays needs it: the attached
// screens, panels made on them, and bringing this application to the front.
class ScreenSet {
public:
    virtual ~ScreenSet() = default;

    // The attached screens, the main one first.
    virtual std::vector<Screen> screens() const = 0;
    // A new panel on `screen`, covering its frame, not yet shown.
    virtual std::shared_ptr<Panel> makePanel(const Screen& screen, const PanelConfiguration& configuration) = 0;
    // Makes this application the active one, taking the focus from any other.
    virtual void activateIgnoringOtherApps() = 0;
};

}  // namespace tidewell::platform
