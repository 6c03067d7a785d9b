#pragma once

#include "platform/ui/Alignment.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/KeyboardShortcut.h"
#include "platform/ui/Shape.h"

#include <boost/asio/awaitable.hpp>

#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tidewell::platform::ui {

class View;

inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Padding {
    EdgeInsets insets;
};

// Fixed lengths, or bounds of a flexible frame (`infinity` takes all that is offered).
struct Frame {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> minWidth;
    std::optional<double> maxWidth;
    std::optional<double> minHeight;
    std::optional<double> maxHeight;
    Alignment alignment;

    static Frame fixed(std::optional<double> width, std::optional<double> height, Alignment alignment = {}) {
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.alignment = alignment;
        return frame;
    }
    static Frame flexible(Alignment alignment = {}) {
        Frame frame;
        frame.alignment = alignment;
        return frame;
    }
    Frame withMinWidth(double length) const { return with(&Frame::minWidth, length); }
    Frame withMaxWidth(double length) const { return with(&Frame::maxWidth, length); }
    Frame withMinHeight(double length) const { return with(&Frame::minHeight, length); }
    Frame withMaxHeight(double length) const { return with(&Frame::maxHeight, length); }

private:
    Frame with(std::optional<double> Frame::*bound, double length) const {
        Frame frame = *this;
        frame.*bound = length;
        return frame;
    }
};

enum class Material { regular, thin, ultraThin };

// A view drawn behind (background) or in front of (overlay) the content, sized to it.
struct Layer {
    std::shared_ptr<const View> view;
    std::optional<Material> material;
    Alignment alignment;
};
struct Background : Layer {};
struct Overlay : Layer {};

struct ClipShape {
    Shape shape;
};
// The area that takes clicks.
struct ContentShape {
    Shape shape;
};
struct Shadow {
    Color color;
    double radius = 0;
    double x = 0;
    double y = 0;
};
struct Opacity {
    double value = 1;
};
struct Offset {
    double x = 0;
    double y = 0;
};
struct Rotation {
    double degrees = 0;
};
struct Scale {
    double x = 1;
    double y = 1;
};
// The content takes its ideal size along the marked axes instead of the offered one.
struct FixedSize {
    bool horizontal = false;
    bool vertical = false;
};
struct IgnoresSafeArea {};
// With `enabled` false, clicks pass through the view to what lies beneath.
struct AllowsHitTesting {
    bool enabled = true;
};

struct SetFont {
    Font font;
};
struct ForegroundColor {
    Color color;
};
struct Tint {
    Color color;
};
struct Tracking {
    double value = 0;
};
struct LineLimit {
    std::optional<int> lines;
};
struct MinimumScaleFactor {
    double value = 1;
};
struct MonospacedDigit {};
struct Truncation {
    TruncationMode mode = TruncationMode::tail;
};
struct MultilineTextAlignment {
    TextAlignment alignment = TextAlignment::leading;
};
struct Disabled {
    bool isDisabled = true;
};
// Any other environment value, set by a function; `key` names it.
struct EnvironmentOverride {
    std::string key;
    std::function<void(EnvironmentValues&)> apply;
};

// The tooltip shown when the pointer rests on the view.
struct Help {
    std::string text;
};
struct Identifier {
    std::string value;
};
struct TextSelection {
    bool enabled = true;
};

struct AccessibilityLabel {
    std::string text;
};
struct AccessibilityValue {
    std::string text;
    // A progress indicator's value out of 100; the text, if any, reads it.
    std::optional<double> percent;
};
struct AccessibilityHint {
    std::string text;
};
// A tab bar's items are its buttons; a modal view holds the focus while shown.
enum class AccessibilityTrait { isButton, isSelected, isHeader, isTabBar, isModal };
struct AccessibilityTraits {
    std::vector<AccessibilityTrait> traits;
};
enum class AccessibilityChildBehavior { ignore, contain, combine };
// Makes the view one accessibility element, handling its children as told.
struct AccessibilityElement {
    AccessibilityChildBehavior children = AccessibilityChildBehavior::combine;
};
struct AccessibilityHidden {
    bool hidden = true;
};

struct AnimationModifier {
    Animation animation;
    std::string value;  // the value whose changes are animated
};
struct TransitionModifier {
    Transition transition;
};

struct OnAppear {
    std::function<void()> action;
};
struct OnDisappear {
    std::function<void()> action;
};
// Runs `action` with the old and the new value after a render in which the
// value changed; with `initial` also after the first render that shows it.
struct OnChange {
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any& oldValue, const std::any& newValue)> action;
    bool initial = false;
};
// A task on the main actor, started when the view appears, restarted when
// `key` changes and cancelled when the view goes away.
struct Task {
    std::any key;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<boost::asio::awaitable<void>()> start;
};

struct Sheet {
    std::function<bool()> isPresented;
    std::function<std::string()> itemKey;  // a new key presents a new sheet
    std::function<void()> dismiss;
    std::function<View()> content;
};

struct AlertButton {
    enum class Role { none, cancel, destructive };
    std::string title;
    Role role = Role::none;
    std::function<void()> action = [] {};
};
struct Alert {
    std::string title;
    std::string message;
    std::function<bool()> isPresented;
    std::function<void()> dismiss;
    std::vector<AlertButton> buttons;
};

using Modifier =
    std::variant<Padding, Frame, Background, Overlay, ClipShape, ContentShape, Shadow, Opacity, Offset, Rotation, Scale,
                 FixedSize, IgnoresSafeArea, AllowsHitTesting, SetFont, ForegroundColor, Tint, Tracking, LineLimit,
                 MinimumScaleFactor, MonospacedDigit, Truncation, MultilineTextAlignment, Disabled, EnvironmentOverride,
                 Help, Identifier, KeyboardShortcut, TextSelection, AccessibilityLabel, AccessibilityValue,
                 AccessibilityHint, AccessibilityTraits, AccessibilityElement, AccessibilityHidden, AnimationModifier,
                 TransitionModifier, OnAppear, OnDisappear, OnChange, Task, Sheet, Alert>;

}  // namespace tidewell::platform::ui
