/*
 * Wraps children into rows by one rule used twice. measure adds up the row heights for a width,
 * and place gives each child its top-left point. Both break rows at the same children.
 */
#include "onboarding/FlowLayout.h"

#include "platform/ui/Stack.h"

#include <algorithm>

namespace tidewell {

using platform::ui::Point;
using platform::ui::Size;

Size FlowLayout::measure(std::optional<double> proposedWidth, const std::vector<Size>& children) const {
    const double availableWidth = proposedWidth.value_or(0);
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const Size& child : children) {
        // The x > 0 test keeps the first child of a row from wrapping, so an over-wide child sits
        // alone. With no proposed width, every child after the first wraps: widths 40 and 50 give
        // two rows.
        if (x + child.width > availableWidth && x > 0) {
            y += rowHeight + spacing;
            rowHeight = 0;
            x = 0;
        }
        rowHeight = std::max(rowHeight, child.height);
        // x carries the gap after each child. At width 100 and spacing 8, children of 46 and 46
        // share a row (54 + 46 = 100), but 46 and 47 do not.
        x += child.width + spacing;
    }
    return {availableWidth, y + rowHeight};
}

std::vector<FlowLayout::Placement> FlowLayout::place(Point origin, double boundsWidth,
                                                     const std::vector<Size>& children) const {
    const double rightEdge = origin.x + boundsWidth;
    double x = origin.x;
    double y = origin.y;
    double rowHeight = 0;
    std::vector<Placement> placements;
    placements.reserve(children.size());
    for (const Size& child : children) {
        if (x + child.width > rightEdge && x > origin.x) {
            x = origin.x;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        placements.push_back({{x, y}, child});
        rowHeight = std::max(rowHeight, child.height);
        x += child.width + spacing;
    }
    return placements;
}

platform::ui::View FlowLayout::operator()(std::vector<platform::ui::View> children) const {
    return platform::ui::FlowStack(std::move(children), spacing);
}

}  // namespace tidewell
