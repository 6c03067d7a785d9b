#pragma once

#include "platform/ui/View.h"

#include <string>
#include <vector>

namespace tidewell::platform::ui {

// Grouped settings rows.
struct Form : View {
    explicit Form(std::vector<View> sections);
};

// A titled group of rows inside a form or a list.
struct Section : View {
    Section(std::string header, std::vector<View> rows);
};

}  // namespace tidewell::platform::ui
