#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell::platform::ui {

// A one-line text entry; Return runs the submit action of its environment.
struct TextField : View {
    TextField(std::string placeholder, Binding<std::string> text);
};

}  // namespace tidewell::platform::ui
