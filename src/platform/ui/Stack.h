#pragma once

#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace tidewell::platform::ui {

inline constexpr double defaultSpacing = 8;

struct VStack : View {
    explicit VStack(std::vector<View> children, HorizontalAlignment alignment = HorizontalAlignment::center,
                    double spacing = defaultSpacing);
};

struct HStack : View {
    explicit HStack(std::vector<View> children, VerticalAlignment alignment = VerticalAlignment::center,
                    double spacing = defaultSpacing);
};

// Children layered back to front.
struct ZStack : View {
    explicit ZStack(std::vector<View> children, Alignment alignment = {});
};

// Children left to right in rows, a new row started where the next child
// would not fit: its width plus `spacing` past the previous child's right
// edge. Every child keeps its ideal size; rows align at their tops.
struct FlowStack : View {
    explicit FlowStack(std::vector<View> children, double spacing = defaultSpacing);
};

// Takes the room left along its stack's axis, and at least `minLength`.
struct Spacer : View {
    explicit Spacer(double minLength = defaultSpacing);
};

// A hairline across its stack's axis.
struct Divider : View {
    Divider();
};

}  // namespace tidewell::platform::ui
