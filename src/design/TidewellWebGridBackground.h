#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <vector>

namespace tidewell {

struct TidewellGridSegment {
    platform::ui::Point from;
    platform::ui::Point to;

    bool operator==(const TidewellGridSegment&) const = default;
};

// The grid's lines over a canvas of `size`: the vertical ones from x = 0 in
// steps of `spacing` while they stay within the width, then the horizontal
// ones likewise. Nothing when the spacing is not a positive finite number, the
// size is not finite, or a step is too small to move on from where it is.
std::vector<TidewellGridSegment> tidewellGridSegments(platform::ui::Size size, double spacing);

// A backdrop of thin grid lines in the border colour over all the room offered.
struct TidewellWebGridBackground {
    double spacing = 0;
    double lineOpacity = 0;

    platform::ui::View body() const;
};

}  // namespace tidewell
