#pragma once

#include "platform/ui/View.h"

namespace tidewell::app {

// The panel that opens below the status item. It closes when the user works
// elsewhere; its content is set once, so the views' state survives closing
// and reopening.
class Popover {
public:
    virtual ~Popover() = default;

    virtual bool isShown() const = 0;
    // Shows the panel below the status item and gives it the keyboard; shown
    // already, it stays in place.
    virtual void show() = 0;
    virtual void close() = 0;
    virtual void setContent(platform::ui::View content) = 0;
};

}  // namespace tidewell::app
