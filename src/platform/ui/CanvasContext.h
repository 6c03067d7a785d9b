#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"

#include <optional>
#include <vector>

namespace tidewell::platform::ui {

// One path a canvas draws, filled or stroked.
struct CanvasStroke {
    Path path;
    std::optional<Color> fill;
    std::optional<Color> stroke;
    StrokeStyle style;

    bool operator==(const CanvasStroke&) const = default;
};

// What a canvas's drawing function draws with, in the order it is drawn.
class CanvasContext final {
public:
    void fill(Path path, Color color) { drawn_.push_back({std::move(path), std::move(color), std::nullopt, {}}); }
    void stroke(Path path, Color color, StrokeStyle style = {}) {
        drawn_.push_back({std::move(path), std::nullopt, std::move(color), style});
    }

    std::vector<CanvasStroke> take() { return std::move(drawn_); }

private:
    std::vector<CanvasStroke> drawn_;
};

}  // namespace tidewell::platform::ui
