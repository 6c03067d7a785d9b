#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform::ui {

// The app's own drawings of the system symbols its views name: SVG shapes on
// a 24-point grid, stroked and filled in the current colour.
bool hasSymbolImage(std::string_view name);
// The symbol's name as a screen reader says it, in words ("Close" for
// "xmark"); "Image" for a name the set does not hold.
std::string_view symbolSpokenName(std::string_view name);
// Every symbol the set draws.
std::vector<std::string_view> symbolNames();
// The symbol as an inline SVG element one text line high; a name the set does
// not hold draws a dashed square, so a missing symbol shows instead of vanishing.
std::string symbolImageSvg(std::string_view name);
// The symbol as a standalone SVG file drawn in `color`, for what shows it
// outside a page (the desktop panel's icons).
std::string symbolImageFile(std::string_view name, std::string_view color);

}  // namespace tidewell::platform::ui
