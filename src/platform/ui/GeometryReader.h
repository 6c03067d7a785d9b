#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <functional>

namespace tidewell::platform::ui {

// Takes all the room offered to it and builds its content from that room's
// size: the host's root size, or the nearest fixed frame around it less the
// padding in between.
struct GeometryReader : View {
    explicit GeometryReader(std::function<View(Size size)> content);
};

}  // namespace tidewell::platform::ui
