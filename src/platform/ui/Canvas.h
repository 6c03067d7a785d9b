#pragma once

#include "platform/ui/CanvasContext.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <functional>

namespace tidewell::platform::ui {

// Draws paths over all the room offered to it, sized as a geometry reader
// is; the drawing function gets that size. The page draws it as SVG.
struct Canvas : View {
    explicit Canvas(std::function<void(CanvasContext& context, Size size)> draw);
};

}  // namespace tidewell::platform::ui
