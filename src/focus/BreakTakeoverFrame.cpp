/*
 * Draws the break frame as four gradient lines inset from the panel's edges, each line made of two
 * segments that brighten toward the middle of its edge. A geometry reader supplies the size.
 * `segmentLengths` turns that size and the progress into lengths, and `edgeLine` builds each line.
 * Spacers then place the top and bottom lines, and the left and right ones, at opposite edges.
 */
#include "focus/BreakTakeoverFrame.h"

#include "design/TidewellColors.h"
#include "design/TidewellTimerDialTone.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Stack.h"

#include <algorithm>

namespace tidewell {

using namespace platform::ui;

namespace {

// The lines' thickness across their length, in points.
constexpr double lineThickness = 2;

double segmentLength(double side, double fraction) {
    // Half the inset line. For a width of 1000: (1000 − 2 × 32) × 0.5 = 468. A side shorter than
    // 64 gives 0.
    const double spanned = std::max(0.0, side - 2 * BreakTakeoverFrame::edgeInset) * 0.5;
    // At a width of 1000, progress 1 gives min(500, 468) = 468, and progress 0.5 gives min(250,
    // 468) = 250.
    return std::min(fraction * side * 0.5, spanned);
}

// A line along `axis`: two segments, transparent at the corners and bright at their inner ends.
View edgeLine(Axis axis, double length) {
    const bool horizontal = axis == Axis::horizontal;
    const UnitPoint start = horizontal ? UnitPoint::leading() : UnitPoint::top();
    const UnitPoint end = horizontal ? UnitPoint::trailing() : UnitPoint::bottom();
    const Frame segmentFrame = horizontal ? Frame::fixed(length, lineThickness) : Frame::fixed(lineThickness, length);
    const Color success = tidewellSuccess();
    std::vector<View> segments{
        Rectangle().fill(LinearGradient{{Color::clear(), success}, start, end}).frame(segmentFrame), Spacer(0),
        Rectangle().fill(LinearGradient{{success, Color::clear()}, start, end}).frame(segmentFrame)};
    return horizontal ? View(HStack(std::move(segments), VerticalAlignment::center, 0))
                      : View(VStack(std::move(segments), HorizontalAlignment::center, 0));
}

}  // namespace

BreakTakeoverFrame::SegmentLengths BreakTakeoverFrame::segmentLengths(Size size, double progress) {
    // Progress is clamped to 0...1 first, so NaN and negative values give zero-length segments.
    const double fraction = tidewellClamped(progress, 1);
    return {segmentLength(size.width, fraction), segmentLength(size.height, fraction)};
}

View BreakTakeoverFrame::body() const {
    // Only `progress` is captured, so the size and lengths are recomputed whenever the reader
    // reports a new size.
    return GeometryReader([progress = progress](Size size) {
               const SegmentLengths lengths = segmentLengths(size, progress);
               // The spacer between the two lines places one at the top and one at the bottom. The
               // HStack below does the same for the left and right lines.
               const View topAndBottom = VStack({edgeLine(Axis::horizontal, lengths.horizontal), Spacer(0),
                                                 edgeLine(Axis::horizontal, lengths.horizontal)});
               const View leftAndRight = HStack(
                   {edgeLine(Axis::vertical, lengths.vertical), Spacer(0), edgeLine(Axis::vertical, lengths.vertical)});
               // Pads the lines by the 32-point inset and adds a 12-point glow in the success
               // colour at 0.72 opacity.
               return ZStack({topAndBottom, leftAndRight})
                   .padding(edgeInset)
                   .shadow(tidewellSuccess().opacity(0.72), 12);
           })
        .allowsHitTesting(false);
}

}  // namespace tidewell
