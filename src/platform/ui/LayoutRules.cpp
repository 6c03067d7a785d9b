#include "platform/ui/LayoutRules.h"

#include <fmt/format.h>

#include "platform/ui/HtmlElement.h"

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

Expansion contentExpansion(const Node& node) {
    switch (node.kind) {
        case NodeKind::shape:
        case NodeKind::scrollView:
        case NodeKind::form:
            return {true, true};
        case NodeKind::textField:
        case NodeKind::progressView:
            return {true, false};
        case NodeKind::vstack:
        case NodeKind::hstack:
        case NodeKind::zstack:
        case NodeKind::grid:
        case NodeKind::lazyVGrid:
        case NodeKind::button: {
            Expansion expansion{node.kind == NodeKind::lazyVGrid, false};
            for (const auto& child : node.children) {
                const Expansion inner = expansionOf(child);
                // A spacer stretches its stack along the stack's axis only.
                expansion.horizontal |=
                    inner.horizontal || (child.kind == NodeKind::spacer && node.kind == NodeKind::hstack);
                expansion.vertical |=
                    inner.vertical || (child.kind == NodeKind::spacer && node.kind == NodeKind::vstack);
            }
            return expansion;
        }
        default:
            return {};
    }
}

void applyLayoutModifier(const Modifier& modifier, Expansion& expansion) {
    if (const auto* frame = std::get_if<Frame>(&modifier)) {
        if (frame->width) expansion.horizontal = false;
        if (frame->height) expansion.vertical = false;
        if (frame->maxWidth == infinity) expansion.horizontal = true;
        if (frame->maxHeight == infinity) expansion.vertical = true;
    } else if (const auto* fixed = std::get_if<FixedSize>(&modifier)) {
        if (fixed->horizontal) expansion.horizontal = false;
        if (fixed->vertical) expansion.vertical = false;
    }
}

Expansion expansionOf(const Node& node) {
    Expansion expansion = contentExpansion(node);
    for (const auto& modifier : node.modifiers) applyLayoutModifier(modifier, expansion);
    return expansion;
}

std::string placementStyle(const Node& node, ParentAxis axis, Expansion expansion) {
    if (node.kind == NodeKind::spacer)
        return fmt::format("flex:1 1 0;min-{}:{}px;", axis == ParentAxis::row ? "width" : "height",
                           cssNumber(node.minLength));
    if (node.kind == NodeKind::divider)
        return axis == ParentAxis::row ? "width:1px;align-self:stretch;" : "height:1px;align-self:stretch;";
    std::string style;
    switch (axis) {
        case ParentAxis::column:
            if (expansion.horizontal) style += "align-self:stretch;";
            if (expansion.vertical) style += "flex:1 1 0;min-height:0;";
            break;
        case ParentAxis::row:
            if (expansion.horizontal) style += "flex:1 1 0;min-width:0;";
            if (expansion.vertical) style += "align-self:stretch;";
            break;
        case ParentAxis::layered:
            if (expansion.horizontal) style += "justify-self:stretch;";
            if (expansion.vertical) style += "align-self:stretch;";
            break;
    }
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

std::string stackStyle(const Node& stack) {
    switch (stack.kind) {
        case NodeKind::vstack:
            return fmt::format("gap:{}px;align-items:{};", cssNumber(stack.spacing),
                               flexAlignment(stack.horizontalAlignment));
        case NodeKind::hstack:
            return fmt::format("gap:{}px;align-items:{};", cssNumber(stack.spacing),
                               flexAlignment(stack.verticalAlignment));
        case NodeKind::zstack:
            return fmt::format("place-items:{} {};", flexAlignment(stack.verticalAlignment),
                               flexAlignment(stack.horizontalAlignment));
        default:
            return {};
    }
}

}  // namespace tidewell::platform::ui
