/*
 * Plain value types for layout: alignment on each axis, text alignment, axes, edges and per-edge
 * insets, with constexpr presets and member-wise equality.
 */
#pragma once

namespace tidewell::platform::ui {

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom, firstTextBaseline, lastTextBaseline };
enum class TextAlignment { leading, center, trailing };
enum class Axis { horizontal, vertical };
enum class Edge { top, leading, bottom, trailing };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    // Both members default to center, so center() is a default Alignment.
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }

    bool operator==(const Alignment&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static constexpr EdgeInsets all(double length) { return {length, length, length, length}; }
    static constexpr EdgeInsets horizontal(double length) { return {0, length, 0, length}; }
    // Values follow the member order top, leading, bottom, trailing, so vertical(8) gives top 8,
    // leading 0, bottom 8, trailing 0, and horizontal(8) the reverse.
    static constexpr EdgeInsets vertical(double length) { return {length, 0, length, 0}; }

    bool operator==(const EdgeInsets&) const = default;
};

}  // namespace tidewell::platform::ui
