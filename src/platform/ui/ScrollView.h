#pragma once

#include "platform/ui/View.h"

namespace tidewell::platform::ui {

// Scrolls its content along `axis` when it does not fit.
struct ScrollView : View {
    explicit ScrollView(View content, Axis axis = Axis::vertical, bool showsIndicators = true);

    // A vertical scroll view under a bar `barHeight` points tall that floats over its bottom edge: a control
    // scrolled into view, as the keyboard's focus moves to it, comes to rest above the bar rather than under it.
    static ScrollView underFloatingBar(View content, double barHeight);

private:
    ScrollView(View content, Axis axis, bool showsIndicators, double floatingBarHeight);
};

}  // namespace tidewell::platform::ui
