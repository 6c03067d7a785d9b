#pragma once

#include "platform/ui/Geometry.h"

#include <optional>
#include <string>

namespace tidewell::platform::ui {

// A drawing path of straight segments and circular arcs, in the coordinates of
// the canvas it is drawn on: origin at the top left, y growing downwards.
// Angles are in degrees from the positive x axis, growing clockwise as seen.
class Path final {
public:
    void move(Point to);
    // Starts at the current point, or at the origin of an empty path.
    void addLine(Point to);
    // Joins the current point to the arc's start with a line, as a pen would.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void closeSubpath();

    bool isEmpty() const { return data_.empty(); }
    // The path as SVG path data.
    const std::string& svgData() const { return data_; }

    bool operator==(const Path&) const = default;

private:
    void moveOrLine(Point to);

    std::string data_;
    std::optional<Point> current_;
};

}  // namespace tidewell::platform::ui
