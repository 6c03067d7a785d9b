#pragma once

#include "platform/ui/Color.h"

#include <optional>
#include <vector>

namespace tidewell::platform::ui {

class View;

enum class ShapeKind { rectangle, roundedRectangle, capsule, circle };
enum class LineCap { butt, round, square };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;

    bool operator==(const StrokeStyle&) const = default;
};

// A point in a view's frame as fractions of its width and height.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;

    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }

    bool operator==(const UnitPoint&) const = default;
};

// Colours spread evenly along the line from `start` to `end`.
struct LinearGradient {
    std::vector<Color> colors;
    UnitPoint start = UnitPoint::top();
    UnitPoint end = UnitPoint::bottom();

    bool operator==(const LinearGradient&) const = default;
};

// An outline: the kind, its corner radius (rounded rectangles use continuous
// corners), how far it is inset from its frame, and the part of the outline
// that is kept, as fractions from its start.
class Shape {
public:
    ShapeKind kind() const { return kind_; }
    double cornerRadius() const { return cornerRadius_; }
    double insetAmount() const { return inset_; }
    double trimFrom() const { return trimFrom_; }
    double trimTo() const { return trimTo_; }

    Shape inset(double amount) const;
    Shape trim(double from, double to) const;

    // The shape as a view, painted with a fill or with a stroke centred on its outline.
    View fill(Color color) const;
    View fill(LinearGradient gradient) const;
    View stroke(Color color, StrokeStyle style = {}) const;

    bool operator==(const Shape&) const = default;

protected:
    explicit Shape(ShapeKind kind, double cornerRadius = 0) : kind_(kind), cornerRadius_(cornerRadius) {}

private:
    ShapeKind kind_;
    double cornerRadius_ = 0;
    double inset_ = 0;
    double trimFrom_ = 0;
    double trimTo_ = 1;
};

struct Rectangle : Shape {
    Rectangle() : Shape(ShapeKind::rectangle) {}
};

struct RoundedRectangle : Shape {
    explicit RoundedRectangle(double cornerRadius) : Shape(ShapeKind::roundedRectangle, cornerRadius) {}
};

struct Capsule : Shape {
    Capsule() : Shape(ShapeKind::capsule) {}
};

struct Circle : Shape {
    Circle() : Shape(ShapeKind::circle) {}
};

// What a shape node draws: a fill of one colour or a gradient, or a stroke.
struct ShapePaint {
    Shape shape;
    std::optional<Color> fill;
    std::optional<LinearGradient> gradient;
    std::optional<Color> stroke;
    StrokeStyle strokeStyle;

    bool operator==(const ShapePaint&) const = default;
};

}  // namespace tidewell::platform::ui
