#pragma once

#include "platform/ui/Alignment.h"
#include "platform/ui/Binding.h"
#include "platform/ui/CanvasContext.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shape.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tidewell::platform::ui {

struct GridColumn {
    enum class Kind { fixed, flexible, adaptive };
    Kind kind = Kind::flexible;
    double minimum = 0;
    double maximum = infinity;

    bool operator==(const GridColumn&) const = default;
};

// What one node of a tree is, besides its modifiers and children: one small
// type per kind of element. A kind a person can act on says so with
// `isInteractive`; the page writer draws each kind with a function of its own.
namespace kind {

struct Empty {
    bool operator==(const Empty&) const = default;
};
struct VStack {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    double spacing = 8;

    bool operator==(const VStack&) const = default;
};
struct HStack {
    VerticalAlignment alignment = VerticalAlignment::center;
    double spacing = 8;

    bool operator==(const HStack&) const = default;
};
struct ZStack {
    Alignment alignment;

    bool operator==(const ZStack&) const = default;
};
// A column of `count` rows of which only `rows` (ascending indices, one per
// child) are built; each row stands `rowHeight` below the one before it.
struct LazyVStack {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    double spacing = 8;
    std::size_t count = 0;
    double rowHeight = 0;
    std::vector<std::size_t> rows;

    bool operator==(const LazyVStack&) const = default;
};
// Children left to right, wrapping to a new row when the next one does not fit.
struct FlowStack {
    double spacing = 8;

    bool operator==(const FlowStack&) const = default;
};
struct Spacer {
    double minLength = 8;

    bool operator==(const Spacer&) const = default;
};
struct Divider {
    bool operator==(const Divider&) const = default;
};
struct Text {
    std::string text;

    bool operator==(const Text&) const = default;
};
struct Label {
    std::string title;
    std::string systemImage;

    bool operator==(const Label&) const = default;
};
// A system symbol, or an image file (an installed application's icon).
struct Image {
    std::string systemName;
    std::filesystem::path file;

    bool operator==(const Image&) const = default;
};
struct ShapeView {
    ShapePaint paint;

    bool operator==(const ShapeView&) const = default;
};
struct Canvas {
    Size size;
    std::vector<CanvasStroke> strokes;

    bool operator==(const Canvas&) const = default;
};
// Holds content built from the size proposed to it.
struct GeometryReader {
    Size size;

    bool operator==(const GeometryReader&) const = default;
};
struct Button {
    static constexpr bool isInteractive = true;
    std::function<void()> action;
    bool isPressed = false;
};
struct Toggle {
    static constexpr bool isInteractive = true;
    Binding<bool> isOn;
};
struct TextField {
    static constexpr bool isInteractive = true;
    std::string placeholder;
    Binding<std::string> text;
};
struct Stepper {
    static constexpr bool isInteractive = true;
    std::function<void()> increment;
    std::function<void()> decrement;
};
struct Picker {
    static constexpr bool isInteractive = true;
    std::string label;
    std::vector<std::string> options;
    int selectedIndex = -1;
    std::function<void(int)> select;
};
struct ScrollView {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
    // The height of a bar floating over the bottom edge, which a control scrolled into view keeps clear of.
    double floatingBarHeight = 0;

    bool operator==(const ScrollView&) const = default;
};
struct Grid {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    double horizontalSpacing = 8;
    double verticalSpacing = 8;

    bool operator==(const Grid&) const = default;
};
struct GridRow {
    bool operator==(const GridRow&) const = default;
};
struct LazyVGrid {
    std::vector<GridColumn> columns;
    HorizontalAlignment alignment = HorizontalAlignment::center;
    double spacing = 8;

    bool operator==(const LazyVGrid&) const = default;
};
struct Form {
    bool operator==(const Form&) const = default;
};
struct Section {
    std::string header;

    bool operator==(const Section&) const = default;
};
// The first child is the label; the content follows while expanded.
struct DisclosureGroup {
    static constexpr bool isInteractive = true;
    Binding<bool> isExpanded;
};
struct ProgressView {
    std::optional<double> fraction;  // 0...1; none for an activity indicator

    bool operator==(const ProgressView&) const = default;
};
// The alert's message and its buttons are its children; with an alert style,
// its one child is the style's body, which shows the title too.
struct Alert {
    std::string title;
    bool isStyled = false;
    // Which of its buttons, in order, Escape presses: the cancel one, or the only one.
    std::optional<std::size_t> escapeButton;
    // The identifier of its message, which describes it; empty for an alert without one.
    std::string messageIdentifier;

    bool operator==(const Alert&) const = default;
};

}  // namespace kind

using NodeContent =
    std::variant<kind::Empty, kind::VStack, kind::LazyVStack, kind::HStack, kind::ZStack, kind::FlowStack, kind::Spacer,
                 kind::Divider, kind::Text, kind::Label, kind::Image, kind::ShapeView, kind::Canvas,
                 kind::GeometryReader, kind::Button, kind::Toggle, kind::TextField, kind::Stepper, kind::Picker,
                 kind::ScrollView, kind::Grid, kind::GridRow, kind::LazyVGrid, kind::Form, kind::Section,
                 kind::DisclosureGroup, kind::ProgressView, kind::Alert>;

}  // namespace tidewell::platform::ui
