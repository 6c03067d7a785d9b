#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace tidewell::platform::ui {

// Runs its action when pressed, unless disabled. The button style in its
// environment draws it from the label and the pressed flag.
struct Button : View {
    Button(View label, std::function<void()> action);
    Button(std::string title, std::function<void()> action);
    Button(std::string title, std::string systemImage, std::function<void()> action);
};

}  // namespace tidewell::platform::ui
