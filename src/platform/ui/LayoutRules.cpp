#include "platform/ui/LayoutRules.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/foundation/Overloaded.h"
#include "platform/ui/HtmlElement.h"
#include "platform/ui/PageWriter.h"

namespace tidewell::platform::ui {

std::string flexAlignment(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return "flex-start";
        case HorizontalAlignment::center:
            return "center";
        case HorizontalAlignment::trailing:
            return "flex-end";
    }
    return "center";
}

std::string flexAlignment(VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return "flex-start";
        case VerticalAlignment::center:
            return "center";
        case VerticalAlignment::bottom:
            return "flex-end";
        case VerticalAlignment::firstTextBaseline:
            return "baseline";
        case VerticalAlignment::lastTextBaseline:
            return "last baseline";
    }
    return "center";
}

namespace {

// A stack takes what any child takes; a spacer stretches its stack along the stack's axis only.
Expansion fromChildren(const Node& node, Expansion expansion) {
    for (const auto& child : node.children) {
        const Expansion inner = expansionOf(child);
        expansion.horizontal |= inner.horizontal || (child.is<kind::Spacer>() && node.is<kind::HStack>());
        expansion.vertical |= inner.vertical || (child.is<kind::Spacer>() && node.is<kind::VStack>());
        expansion.truncates |= inner.truncates;
    }
    return expansion;
}

}  // namespace

Expansion contentExpansion(const Node& node) {
    return std::visit(
        Overloaded{
            [](const OneOf<kind::ShapeView, kind::ScrollView, kind::Form, kind::GeometryReader, kind::Canvas> auto&) {
                return Expansion{true, true};
            },
            [](const OneOf<kind::TextField, kind::FlowStack> auto&) {
                return Expansion{true, false};
            },
            // A bar takes the width it is offered; a spinner keeps its own size.
            [](const kind::ProgressView& progress) {
                return Expansion{progress.fraction.has_value(), false};
            },
            [&](const kind::LazyVGrid&) {
                return fromChildren(node, {true, false});
            },
            [&](const OneOf<kind::VStack, kind::LazyVStack, kind::HStack, kind::ZStack, kind::Grid,
                            kind::Button> auto&) { return fromChildren(node, {}); },
            [&](const OneOf<kind::Text, kind::Label> auto&) {
                return Expansion{.truncates = node.environment.lineLimit == 1};
            },
            [](const OneOf<kind::Empty, kind::Spacer, kind::Divider, kind::Image, kind::Toggle, kind::Stepper,
                           kind::Picker, kind::GridRow, kind::Section, kind::DisclosureGroup, kind::Alert> auto&) {
                return Expansion{};
            },
        },
        node.content);
}

namespace {

// A fixed length or an unlimited one ends the cap from inside; a finite maximum sets it.
std::optional<double> capInside(const std::optional<double>& inner, const std::optional<double>& fixed,
                                const std::optional<double>& maximum) {
    if (fixed || maximum == infinity) return std::nullopt;
    return maximum ? maximum : inner;
}

std::optional<double> widened(const std::optional<double>& cap, double insets) {
    return cap ? std::optional(*cap + insets) : std::nullopt;
}

}  // namespace

void applyLayoutModifier(const Frame& frame, Expansion& expansion) {
    if (frame.width) expansion.horizontal = expansion.truncates = false;
    if (frame.height) expansion.vertical = false;
    if (frame.maxWidth == infinity) expansion.horizontal = true;
    if (frame.maxHeight == infinity) expansion.vertical = true;
    expansion.maxWidth = capInside(expansion.maxWidth, frame.width, frame.maxWidth);
    expansion.maxHeight = capInside(expansion.maxHeight, frame.height, frame.maxHeight);
}

void applyLayoutModifier(const FixedSize& fixed, Expansion& expansion) {
    if (fixed.horizontal) expansion.horizontal = expansion.truncates = false;
    if (fixed.vertical) expansion.vertical = false;
}

void applyLayoutModifier(const Padding& padding, Expansion& expansion) {
    expansion.maxWidth = widened(expansion.maxWidth, padding.insets.leading + padding.insets.trailing);
    expansion.maxHeight = widened(expansion.maxHeight, padding.insets.top + padding.insets.bottom);
}

void applyLayoutModifier(const Modifier& modifier, Expansion& expansion) {
    std::visit(
        Overloaded{
            [&](const OneOf<Frame, FixedSize, Padding> auto& resizing) { applyLayoutModifier(resizing, expansion); },
            [](const OneOf<Background, Overlay, ClipShape, ContentShape, Shadow, Opacity, Offset, Rotation, Scale,
                           IgnoresSafeArea, AllowsHitTesting, SetFont, ForegroundColor, Tint, Tracking, LineLimit,
                           MinimumScaleFactor, MonospacedDigit, Truncation, MultilineTextAlignment, Disabled,
                           EnvironmentOverride, Help, Identifier, KeyboardShortcut, TextSelection, AccessibilityLabel,
                           AccessibilityValue, AccessibilityHint, AccessibilityTraits, AccessibilityElement,
                           AccessibilityHidden, AnimationModifier, TransitionModifier, OnAppear, OnDisappear, OnChange,
                           Task, Sheet, Alert> auto&) {},
        },
        modifier);
}

Expansion expansionOf(const Node& node) {
    // A stack asks each child, and each of its parents asks it again: a kept row answers from its page.
    if (node.kept && node.kept->page) return node.kept->page->expansion;
    Expansion expansion = contentExpansion(node);
    for (const auto& modifier : node.modifiers) applyLayoutModifier(modifier, expansion);
    return expansion;
}

namespace {

// Whether the view keeps its ideal width or its frame's, so a row squeezes its other children instead.
bool isFixedHorizontally(const Node& node) {
    return std::ranges::any_of(node.modifiers, [](const Modifier& modifier) {
        const auto* fixed = std::get_if<FixedSize>(&modifier);
        const auto* frame = std::get_if<Frame>(&modifier);
        return (fixed && fixed->horizontal) || (frame && frame->width);
    });
}

}  // namespace

// Stretched, a capped view would stop at its cap at the start of its room;
// filling the room up to the cap instead lets the parent align it. Along its
// stack's axis it starts from its content, so a stack only as long as its
// content still gives it its content's length, up to the cap.
std::string placementStyle(const Node& node, ParentAxis axis, Expansion expansion) {
    if (const auto* spacer = node.as<kind::Spacer>())
        return fmt::format("flex:1 1 0;min-{}:{}px;", axis == ParentAxis::row ? "width" : "height",
                           cssNumber(spacer->minLength));
    if (node.is<kind::Divider>())
        return axis == ParentAxis::row ? "width:1px;align-self:stretch;" : "height:1px;align-self:stretch;";
    std::string style;
    switch (axis) {
        case ParentAxis::column:
            if (expansion.horizontal) style += expansion.maxWidth ? "width:100%;" : "align-self:stretch;";
            if (expansion.vertical)
                style += expansion.maxHeight ? "flex:1 1 auto;min-height:0;" : "flex:1 1 0;min-height:0;";
            break;
        case ParentAxis::row:
            if (expansion.horizontal)
                style += expansion.maxWidth ? "flex:1 1 auto;min-width:0;" : "flex:1 1 0;min-width:0;";
            else if (isFixedHorizontally(node))
                style += "flex-shrink:0;";
            // A short row gives way first by wrapping text, and only then by cutting a one-line text; nothing
            // shrinks below what it cannot wrap, so a wrapper never ends inside what it wraps.
            else if (!expansion.truncates)
                style += "min-width:min-content;flex-shrink:10000;";
            if (expansion.vertical) style += expansion.maxHeight ? "height:100%;" : "align-self:stretch;";
            break;
        case ParentAxis::layered:
            // A layer that takes the room it is offered takes no more, however tall its content: a scroll view
            // in it scrolls rather than growing the stack past its frame.
            if (expansion.horizontal)
                style += expansion.maxWidth ? "width:100%;min-width:0;" : "justify-self:stretch;min-width:0;";
            if (expansion.vertical)
                style += expansion.maxHeight ? "height:100%;min-height:0;" : "align-self:stretch;min-height:0;";
            break;
        case ParentAxis::flow:
            style += "flex:none;";
            break;
    }
    return style;
}

std::string wrappedPlacementStyle(Expansion expansion) {
    std::string style;
    if (expansion.horizontal) style += expansion.maxWidth ? "width:100%;" : "align-self:stretch;";
    if (expansion.vertical) style += "flex:1 1 auto;min-height:0;";
    return style;
}

std::string capStyle(const Expansion& expansion) {
    std::string style;
    if (expansion.horizontal && expansion.maxWidth)
        style += fmt::format("max-width:{}px;", cssNumber(*expansion.maxWidth));
    if (expansion.vertical && expansion.maxHeight)
        style += fmt::format("max-height:{}px;", cssNumber(*expansion.maxHeight));
    return style;
}

std::string frameStyle(const Frame& frame) {
    std::string style;
    const auto bound = [&](std::string_view property, const std::optional<double>& length) {
        if (length && *length != infinity) style += fmt::format("{}:{}px;", property, cssNumber(*length));
    };
    bound("width", frame.width);
    bound("height", frame.height);
    bound("min-width", frame.minWidth);
    bound("max-width", frame.maxWidth);
    bound("min-height", frame.minHeight);
    bound("max-height", frame.maxHeight);
    if (frame.width) style += "flex-shrink:0;";
    return style + fmt::format("align-items:{};justify-content:{};", flexAlignment(frame.alignment.horizontal),
                               flexAlignment(frame.alignment.vertical));
}

namespace {

std::string linearStackStyle(const OneOf<kind::VStack, kind::LazyVStack, kind::HStack> auto& stack) {
    return fmt::format("gap:{}px;align-items:{};", cssNumber(stack.spacing), flexAlignment(stack.alignment));
}

}  // namespace

std::string stackStyle(const kind::VStack& stack) {
    return linearStackStyle(stack);
}

std::string stackStyle(const kind::LazyVStack& stack) {
    return linearStackStyle(stack);
}

std::string stackStyle(const kind::HStack& stack) {
    return linearStackStyle(stack);
}

std::string stackStyle(const kind::ZStack& stack) {
    return fmt::format("place-items:{} {};", flexAlignment(stack.alignment.vertical),
                       flexAlignment(stack.alignment.horizontal));
}

// Wrapping where the next child and the gap before it pass the edge, as the flow layout does.
std::string stackStyle(const kind::FlowStack& flow) {
    return fmt::format("flex-wrap:wrap;gap:{0}px {0}px;align-items:flex-start;align-content:flex-start;",
                       cssNumber(flow.spacing));
}

}  // namespace tidewell::platform::ui
