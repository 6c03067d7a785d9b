#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace tidewell {

// Places children left to right in rows, starting a new row where the next
// child would not fit. Every child keeps its ideal size, even one wider than
// the row, which then overflows on a row of its own.
struct FlowLayout {
    double spacing = 8;

    struct Placement {
        platform::ui::Point origin;
        platform::ui::Size size;

        bool operator==(const Placement&) const = default;
    };

    // The size the container needs for children of these ideal sizes: the
    // proposed width (0 when none is proposed), whatever width the rows use.
    platform::ui::Size measure(std::optional<double> proposedWidth,
                               const std::vector<platform::ui::Size>& children) const;
    // Where each child goes within `bounds` whose top-left corner is `origin`.
    std::vector<Placement> place(platform::ui::Point origin, double boundsWidth,
                                 const std::vector<platform::ui::Size>& children) const;

    // The children drawn with this layout's rule by the page.
    platform::ui::View operator()(std::vector<platform::ui::View> children) const;
};

}  // namespace tidewell
