/*
 * Plain width-height and x-y value pairs, compared member by member.
 */
#pragma once

namespace tidewell::platform::ui {

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

}  // namespace tidewell::platform::ui
