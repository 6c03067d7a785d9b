#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace tidewell {

// Thin glowing lines along the four edges of the break takeover, each brightest
// where its two segments meet and fading out toward the corners. Clicks pass
// through it.
struct BreakTakeoverFrame {
    // How far the lines sit inside the edges.
    static constexpr double edgeInset = 32;

    // The length of one segment of the top and bottom lines, and of the side lines.
    struct SegmentLengths {
        double horizontal = 0;
        double vertical = 0;

        bool operator==(const SegmentLengths&) const = default;
    };

    // Each segment is half the panel's side times the progress (limited to
    // 0...1, where NaN counts as 0), but never more than half the inset line,
    // so that at full progress the two segments just span their edge.
    static SegmentLengths segmentLengths(platform::ui::Size size, double progress);

    double progress = 1;

    platform::ui::View body() const;
};

}  // namespace tidewell
