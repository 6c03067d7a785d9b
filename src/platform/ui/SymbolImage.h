#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// The app's own drawings of the system symbols its views name: SVG shapes on
// a 24-point grid, stroked and filled in the current colour.
bool hasSymbolImage(std::string_view name);
// The symbol as an inline SVG element one text line high; a name the set does
// not hold draws a dashed square, so a missing symbol shows instead of vanishing.
std::string symbolImageSvg(std::string_view name);

}  // namespace tidewell::platform::ui
