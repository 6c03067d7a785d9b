#pragma once

#include "platform/ui/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tidewell::platform {

// A rectangle in the desktop's global coordinates, in points.
struct Rect {
    ui::Point origin;
    ui::Size size;

    bool operator==(const Rect&) const = default;
};

// An attached display.
struct Screen {
    // The display's number in its device description; some displays carry none.
    std::optional<std::uint32_t> number;
    std::string localizedName;
    Rect frame;

    bool operator==(const Screen&) const = default;
};

// What tells screens apart across reads: the display number as decimal text,
// else the display's name.
std::string screenKey(const Screen& screen);

}  // namespace tidewell::platform
