/*
 * Builds SVG path data as text, one command per call, keeping the current point so that a line or
 * an arc can start where the pen stands. Arcs are cut into steps of at most half a circle.
 */
#include "platform/ui/Path.h"

#include "platform/ui/HtmlElement.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace tidewell::platform::ui {

namespace {

Point onCircle(Point center, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    return {center.x + radius * std::cos(radians), center.y + radius * std::sin(radians)};
}

std::string coordinates(Point point) {
    return cssNumber(point.x) + " " + cssNumber(point.y);
}

}  // namespace

void Path::move(Point to) {
    data_ += 'M';
    data_ += coordinates(to);
    current_ = to;
}

void Path::addLine(Point to) {
    if (!current_) move({});
    data_ += 'L';
    data_ += coordinates(to);
    current_ = to;
}

void Path::moveOrLine(Point to) {
    if (current_)
        addLine(to);
    else
        move(to);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // The sweep is reduced into [0, 360): counter-clockwise from 0 to 270 gives -270, then 90;
    // from 0 to 360 gives 0, which becomes a full circle because the angles differ.
    double sweep = clockwise ? endAngle - startAngle : startAngle - endAngle;
    sweep = std::fmod(sweep, 360.0);
    if (sweep < 0) sweep += 360;
    if (sweep == 0 && endAngle != startAngle) sweep = 360;
    moveOrLine(onCircle(center, radius, startAngle));
    // SVG cannot draw a whole circle as one arc, so a long arc is drawn in two halves.
    const double direction = clockwise ? 1 : -1;
    double angle = startAngle;
    double left = sweep;
    // A full circle goes out as two 180-degree arcs; a sweep of 270 goes out as 180, then 90.
    while (left > 0) {
        const double step = std::min(left, 180.0);
        angle += direction * step;
        const Point end = onCircle(center, radius, angle);
        // Each step is at most 180 degrees, so the large-arc flag can stay 0.
        data_ += fmt::format("A{0} {0} 0 0 {1} {2}", cssNumber(radius), clockwise ? 1 : 0, coordinates(end));
        current_ = end;
        left -= step;
    }
}

void Path::closeSubpath() {
    data_ += "Z";
}

}  // namespace tidewell::platform::ui
