#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace tidewell::platform::ui {

// A label that shows or hides its content; toggling it writes `isExpanded`.
struct DisclosureGroup : View {
    DisclosureGroup(View label, Binding<bool> isExpanded, View content);
};

}  // namespace tidewell::platform::ui
