#pragma once

#include <string_view>

namespace tidewell::platform::ui {

// The rules every page shares, in either appearance: the classes the page
// writer gives its elements and the look of the platform's controls.
std::string_view pageStyleSheet();

// What the style sheet cannot do: shrinks a one-line text that does not fit
// down to its minimum scale factor before it is cut.
std::string_view pageScript();

}  // namespace tidewell::platform::ui
