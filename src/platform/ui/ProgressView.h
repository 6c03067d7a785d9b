#pragma once

#include "platform/ui/View.h"

namespace tidewell::platform::ui {

// An activity indicator, or a bar showing `value` of `total`.
struct ProgressView : View {
    ProgressView();
    ProgressView(double value, double total);
};

}  // namespace tidewell::platform::ui
