#pragma once

#include <string_view>

namespace tidewell::platform::ui {

// The rules every page shares, in either appearance: the classes the page
// writer gives its elements and the look of the platform's controls.
std::string_view pageStyleSheet();

}  // namespace tidewell::platform::ui
