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

    bool operator==(const Padding&) const = default;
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

    bool operator==(const Frame&) const = default;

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

    bool operator==(const ClipShape&) const = default;
};
// The area that takes clicks.
struct ContentShape {
    Shape shape;

    bool operator==(const ContentShape&) const = default;
};
struct Shadow {
    Color color;
    double radius = 0;
    double x = 0;
    double y = 0;

    bool operator==(const Shadow&) const = default;
};
struct Opacity {
    double value = 1;

    bool operator==(const Opacity&) const = default;
};
struct Offset {
    double x = 0;
    double y = 0;

    bool operator==(const Offset&) const = default;
};
struct Rotation {
    double degrees = 0;

    bool operator==(const Rotation&) const = default;
};
struct Scale {
    double x = 1;
    double y = 1;

    bool operator==(const Scale&) const = default;
};
// The content takes its ideal size along the marked axes instead of the offered one.
struct FixedSize {
    bool horizontal = false;
    bool vertical = false;

    bool operator==(const FixedSize&) const = default;
};
struct IgnoresSafeArea {
    bool operator==(const IgnoresSafeArea&) const = default;
};
// With `enabled` false, clicks pass through the view to what lies beneath.
struct AllowsHitTesting {
    bool enabled = true;

    bool operator==(const AllowsHitTesting&) const = default;
};

struct SetFont {
    Font font;

    bool operator==(const SetFont&) const = default;
};
struct ForegroundColor {
    Color color;

    bool operator==(const ForegroundColor&) const = default;
};
struct Tint {
    Color color;

    bool operator==(const Tint&) const = default;
};
struct Tracking {
    double value = 0;

    bool operator==(const Tracking&) const = default;
};
struct LineLimit {
    std::optional<int> lines;

    bool operator==(const LineLimit&) const = default;
};
struct MinimumScaleFactor {
    double value = 1;

    bool operator==(const MinimumScaleFactor&) const = default;
};
struct MonospacedDigit {
    bool operator==(const MonospacedDigit&) const = default;
};
struct Truncation {
    TruncationMode mode = TruncationMode::tail;

    bool operator==(const Truncation&) const = default;
};
struct MultilineTextAlignment {
    TextAlignment alignment = TextAlignment::leading;

    bool operator==(const MultilineTextAlignment&) const = default;
};
struct Disabled {
    bool isDisabled = true;

    bool operator==(const Disabled&) const = default;
};
// Any other environment value, set by a function; `key` names it.
struct EnvironmentOverride {
    std::string key;
    std::function<void(EnvironmentValues&)> apply;
};

// The tooltip shown when the pointer rests on the view.
struct Help {
    std::string text;

    bool operator==(const Help&) const = default;
};
struct Identifier {
    std::string value;

    bool operator==(const Identifier&) const = default;
};
struct TextSelection {
    bool enabled = true;

    bool operator==(const TextSelection&) const = default;
};

struct AccessibilityLabel {
    std::string text;

    bool operator==(const AccessibilityLabel&) const = default;
};
struct AccessibilityValue {
    std::string text;
    // A progress indicator's value out of 100; the text, if any, reads it.
    std::optional<double> percent;

    bool operator==(const AccessibilityValue&) const = default;
};
struct AccessibilityHint {
    std::string text;

    bool operator==(const AccessibilityHint&) const = default;
};
// A tab bar's items are its buttons; a modal view holds the focus while shown;
// an alert is announced, and brought into view, when it appears. A menu holds
// menu items; a button that opens a menu is selected while it is open. A
// toggle button is read as pressed or not by whether it is selected.
enum class AccessibilityTrait {
    isButton,
    isSelected,
    isHeader,
    isTabBar,
    isModal,
    isAlert,
    // News that does not interrupt: read out when the reader is idle.
    isStatus,
    isMenu,
    isMenuItem,
    opensMenu,
    isToggle
};
struct AccessibilityTraits {
    std::vector<AccessibilityTrait> traits;

    bool operator==(const AccessibilityTraits&) const = default;
};
enum class AccessibilityChildBehavior { ignore, contain, combine };
// Makes the view one accessibility element, handling its children as told.
struct AccessibilityElement {
    AccessibilityChildBehavior children = AccessibilityChildBehavior::combine;

    bool operator==(const AccessibilityElement&) const = default;
};
struct AccessibilityHidden {
    bool hidden = true;

    bool operator==(const AccessibilityHidden&) const = default;
};

struct AnimationModifier {
    Animation animation;
    std::string value;  // the value whose changes are animated

    bool operator==(const AnimationModifier&) const = default;
};
struct TransitionModifier {
    Transition transition;

    bool operator==(const TransitionModifier&) const = default;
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
