#pragma once

#include "platform/ui/View.h"

namespace tidewell::platform::ui {

// Scrolls its content along `axis` when it does not fit.
struct ScrollView : View {
    explicit ScrollView(View content, Axis axis = Axis::vertical, bool showsIndicators = true);
};

}  // namespace tidewell::platform::ui
