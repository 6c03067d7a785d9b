/*
 * Computes a grid's line segments from a size and a spacing, then strokes them as one path on a
 * canvas that fills the size the geometry reader offers. The guards in `tidewellGridSegments` are
 * what keep the loop in `gridPositions` finite. That loop runs only when the spacing is positive
 * and finite and a step still changes the position at the far edge.
 */
#include "design/TidewellWebGridBackground.h"

#include "design/TidewellColors.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GeometryReader.h"

#include <cmath>

namespace tidewell {

using namespace platform::ui;

namespace {

// Positions 0, spacing, 2 × spacing ... while they stay within `length`.
std::vector<double> gridPositions(double length, double spacing) {
    std::vector<double> positions;
    // A negative length gives no lines; a zero length still gives one line, at 0.
    if (length < 0) return positions;
    // `<=` keeps the far edge when it falls on a step: length 100 with spacing 25 gives 0, 25, 50,
    // 75 and 100.
    for (double position = 0; position <= length; position += spacing) positions.push_back(position);
    return positions;
}

// A step that adds nothing at the far edge would add nothing before it either,
// and the lines would never reach that edge.
bool advances(double length, double spacing) {
    // A negative length passes, because `gridPositions` returns nothing for it. With a length of
    // 1e17 and a spacing of 1, adding 1 leaves the length unchanged, so this is false.
    return length < 0 || length + spacing > length;
}

}  // namespace

std::vector<TidewellGridSegment> tidewellGridSegments(Size size, double spacing) {
    // Any of these failures returns no segments. This also covers infinite sizes, for which the
    // loop would never end.
    if (!std::isfinite(spacing) || spacing <= 0 || !std::isfinite(size.width) || !std::isfinite(size.height) ||
        !advances(size.width, spacing) || !advances(size.height, spacing))
        return {};
    const std::vector<double> columns = gridPositions(size.width, spacing);
    const std::vector<double> rows = gridPositions(size.height, spacing);
    std::vector<TidewellGridSegment> segments;
    // There is exactly one segment per position, so this reserve is exact.
    segments.reserve(columns.size() + rows.size());
    // Vertical lines come first and run the full height; the horizontal lines after them run the
    // full width.
    for (const double x : columns) segments.push_back({{x, 0}, {x, size.height}});
    for (const double y : rows) segments.push_back({{0, y}, {size.width, y}});
    return segments;
}

View TidewellWebGridBackground::body() const {
    return GeometryReader([spacing = spacing, lineOpacity = lineOpacity](Size size) {
        return Canvas([spacing, lineOpacity](CanvasContext& context, Size canvasSize) {
                   const auto segments = tidewellGridSegments(canvasSize, spacing);
                   // An empty grid strokes nothing, rather than an empty path.
                   if (segments.empty()) return;
                   Path path;
                   for (const auto& segment : segments) {
                       path.move(segment.from);
                       path.addLine(segment.to);
                   }
                   // Every line shares one 0.75-point stroke in the border colour at
                   // `lineOpacity`.
                   context.stroke(std::move(path), tidewellBorder().opacity(lineOpacity), {0.75});
               })
            .frame(Frame::fixed(size.width, size.height));
    });
}

}  // namespace tidewell
