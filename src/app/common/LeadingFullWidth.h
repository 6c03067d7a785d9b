#pragma once

#include "platform/ui/Modifier.h"
#include "platform/ui/View.h"

namespace tidewell::app {

// Takes its container's whole width and keeps the view at the leading edge.
inline platform::ui::View leadingFullWidth(const platform::ui::View& view) {
    using namespace platform::ui;
    return view.frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

}  // namespace tidewell::app
