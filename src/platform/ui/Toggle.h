#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace tidewell::platform::ui {

// An on/off switch; an empty label shows none.
struct Toggle : View {
    Toggle(View label, Binding<bool> isOn);
};

}  // namespace tidewell::platform::ui
