#include "platform/foundation/Overloaded.h"
#include "platform/ui/PageWriter.h"
#include "platform/ui/RepeatingKeyframes.h"

#include <fmt/format.h>

#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell::platform::ui {

namespace {

std::string cornerRadius(const Shape& shape) {
    switch (shape.kind()) {
        case ShapeKind::rectangle:
            return "0";
        case ShapeKind::roundedRectangle:
            return cssNumber(shape.cornerRadius()) + "px";
        case ShapeKind::capsule:
            return "9999px";
        case ShapeKind::circle:
            return "50%";
    }
    return "0";
}

// The clip that limits an element's clicks, and its drawing, to a shape.
std::string hitShapeClip(const Shape& shape) {
    switch (shape.kind()) {
        case ShapeKind::rectangle:
            return "inset(0)";
        case ShapeKind::roundedRectangle:
            return "inset(0 round " + cssNumber(shape.cornerRadius()) + "px)";
        case ShapeKind::capsule:
            return "inset(0 round 9999px)";
        case ShapeKind::circle:
            return "circle(closest-side)";
    }
    return "inset(0)";
}

// The nearest animation at or around the node, which times its entrance.
Animation enclosingAnimation(const Node& node) {
    for (const Node* around = &node; around; around = around->parent)
        if (const auto* animation = around->modifier<AnimationModifier>()) return animation->animation;
    return {};
}

std::string_view edgeName(Edge edge) {
    switch (edge) {
        case Edge::top:
            return "top";
        case Edge::leading:
            return "leading";
        case Edge::bottom:
            return "bottom";
        case Edge::trailing:
            return "trailing";
    }
    return "bottom";
}

// The element plays its entrance when the page inserts it; its exit is left
// for the page's script, which keeps a leaving element until it has played.
void enter(HtmlElement& element, const Transition& transition, const Node& node) {
    // A view comes and goes once, even inside a repeating animation.
    Animation once = enclosingAnimation(node);
    once.repeatsForever = false;
    const std::string timing = animationTiming(once) + " both";
    std::vector<std::string> names;
    if (transition.fades) names.emplace_back("fade");
    if (transition.moveEdge) names.push_back("move-" + std::string(edgeName(*transition.moveEdge)));
    std::string entrance;
    std::string exit;
    for (const auto& name : names) {
        entrance += fmt::format("{}tw-enter-{} {}", entrance.empty() ? "" : ",", name, timing);
        exit += fmt::format("{}tw-exit-{} {}", exit.empty() ? "" : ",", name, timing);
    }
    if (entrance.empty()) return;
    element.style += "animation:" + entrance + ";";
    element.attribute("data-exit", exit);
}

// What an easing animation eases in everything it holds: sizes, spacing, placement, opacity, colours,
// corners, effects and a shape's trim. Layout choices, such as a flex item's shrink, change at once, as
// they do in a native view, and a page that diffs every property of every element per frame draws late.
std::string easedTransitions(const Animation& animation) {
    constexpr std::string_view properties =
        "width height min-width min-height max-width max-height padding margin gap transform opacity color "
        "background-color outline-color filter r border-radius font-size letter-spacing fill stroke stroke-width "
        "stroke-dasharray stroke-dashoffset";
    const std::string timing = animationTiming(animation);
    std::string transitions;
    for (const auto property : std::views::split(properties, ' '))
        transitions += fmt::format("{}{} {}", transitions.empty() ? "" : ",",
                                   std::string_view(property.begin(), property.end()), timing);
    return transitions;
}

}  // namespace

HtmlElement PageWriter::wrap(HtmlElement inner, const Expansion& expansion, const Expansion& outside) {
    inner.style += wrappedPlacementStyle(expansion);
    HtmlElement wrapper;
    wrapper.addClass("tw-w");
    wrapper.style = capStyle(outside);
    wrapper.appendElement(std::move(inner));
    return wrapper;
}

HtmlElement PageWriter::transformed(HtmlElement element, const Expansion& expansion, const std::string& transform) {
    HtmlElement wrapper = wrap(std::move(element), expansion);
    wrapper.style += "transform:" + transform + ";";
    return wrapper;
}

HtmlElement PageWriter::layer(const Layer& layer, const Node* drawn, HtmlElement element, const Expansion& expansion,
                              ColorScheme scheme, bool behind) {
    element.addClass("tw-content");
    HtmlElement wrapper = wrap(std::move(element), expansion);
    // The view and its layers paint as one, as a stack's child does: the content's rise over its background must not
    // lift it over a later sibling's background too.
    wrapper.style += "isolation:isolate;";
    HtmlElement backdrop;
    backdrop.addClass("tw-layer");
    backdrop.style = fmt::format("align-items:{};justify-content:{};", flexAlignment(layer.alignment.horizontal),
                                 flexAlignment(layer.alignment.vertical));
    if (!behind) backdrop.style += "z-index:2;";
    if (layer.material) {
        const bool dark = scheme == ColorScheme::dark;
        const double alpha = *layer.material == Material::ultraThin ? 0.35
                             : *layer.material == Material::thin    ? 0.55
                                                                    : 0.72;
        backdrop.style += fmt::format("background:rgba({0},{0},{0},{1});backdrop-filter:blur(20px);", dark ? 40 : 246,
                                      cssNumber(alpha));
    }
    if (drawn) {
        // Written now, so that what the layer presents takes its modifier's turn after the content's.
        const std::size_t presentedFrom = presented_.size();
        backdrop.append(writtenApart(*drawn, ParentAxis::layered));
        presenting_.push_back(Presentation{.written = presented_.substr(presentedFrom)});
        presented_.resize(presentedFrom);
    }
    auto backdropPart = std::make_unique<HtmlElement>(std::move(backdrop));
    wrapper.body.insert(behind ? wrapper.body.begin() : wrapper.body.end(), std::move(backdropPart));
    return wrapper;
}

void PageWriter::present(const Node& presented, bool isSheet) {
    const std::string html = writtenApart(presented, ParentAxis::column);
    // A sheet is named by its first heading.
    presented_ += isSheet
                      ? R"(<div class="tw-modal"><div class="tw-sheet" role="dialog" aria-modal="true" aria-label=")" +
                            escapeHtml(headingText(presented)) + R"(">)" + html + "</div></div>"
                      : R"(<div class="tw-modal">)" + html + "</div>";
}

HtmlElement PageWriter::apply(std::size_t index, HtmlElement element, const Node& node, Expansion& expansion) {
    const ColorScheme scheme = node.environment.colorScheme;
    const bool animates = !node.environment.reduceMotion;
    const Node* attached = nullptr;
    for (const auto& attachment : node.attachments)
        if (attachment.modifier == index) attached = attachment.node.get();
    const auto wrapped = [&](std::string_view style) {
        HtmlElement wrapper = wrap(std::move(element), expansion);
        wrapper.style += style;
        return wrapper;
    };
    // A modifier either wraps the element, marks it, or reaches the page only
    // through the environment it sets (or not at all).
    return std::visit(
        Overloaded{
            [&](const Padding& padding) {
                const Expansion inside = expansion;
                applyLayoutModifier(padding, expansion);
                HtmlElement wrapper = wrap(std::move(element), inside, expansion);
                wrapper.style += fmt::format("padding:{}px {}px {}px {}px;", cssNumber(padding.insets.top),
                                             cssNumber(padding.insets.trailing), cssNumber(padding.insets.bottom),
                                             cssNumber(padding.insets.leading));
                return wrapper;
            },
            [&](const Frame& frame) {
                const Expansion inside = expansion;
                applyLayoutModifier(frame, expansion);
                // The frame's own bounds are in its style; it carries only a cap from inside.
                Expansion carried = expansion;
                if (frame.maxWidth) carried.maxWidth.reset();
                if (frame.maxHeight) carried.maxHeight.reset();
                HtmlElement wrapper = wrap(std::move(element), inside, carried);
                wrapper.style += frameStyle(frame);
                return wrapper;
            },
            [&](const Background& background) {
                return layer(background, attached, std::move(element), expansion, scheme, true);
            },
            [&](const Overlay& overlay) {
                return layer(overlay, attached, std::move(element), expansion, scheme, false);
            },
            [&](const ClipShape& clip) {
                return wrapped("overflow:hidden;border-radius:" + cornerRadius(clip.shape) + ";");
            },
            [&](const Shadow& shadow) {
                return wrapped(fmt::format("filter:drop-shadow({}px {}px {}px {});", cssNumber(shadow.x),
                                           cssNumber(shadow.y), cssNumber(shadow.radius / 2),
                                           cssColor(shadow.color, scheme)));
            },
            [&](const Opacity& opacity) { return wrapped("opacity:" + cssNumber(opacity.value) + ";"); },
            [&](const Offset& offset) {
                return transformed(std::move(element), expansion,
                                   fmt::format("translate({}px,{}px)", cssNumber(offset.x), cssNumber(offset.y)));
            },
            [&](const Rotation& rotation) {
                return transformed(std::move(element), expansion,
                                   fmt::format("rotate({}deg)", cssNumber(rotation.degrees)));
            },
            [&](const Scale& scale) {
                return transformed(std::move(element), expansion,
                                   fmt::format("scale({},{})", cssNumber(scale.x), cssNumber(scale.y)));
            },
            // Only the shape takes clicks, as far as the element's own area reaches.
            [&](const ContentShape& hitShape) {
                element.addClass("tw-hit-shape");
                element.style += "clip-path:" + hitShapeClip(hitShape.shape) + ";";
                return std::move(element);
            },
            [&](const AllowsHitTesting& hitTesting) {
                if (!hitTesting.enabled) element.style += "pointer-events:none;";
                return std::move(element);
            },
            [&](const FixedSize& fixed) {
                applyLayoutModifier(fixed, expansion);
                return std::move(element);
            },
            [&](const Help& help) {
                // A button's tooltip goes on the button, not on a frame around it.
                if (!node.is<kind::Button>()) element.attribute("title", help.text);
                return std::move(element);
            },
            [&](const Identifier& identifier) {
                element.attribute("id", identifier.value);
                return std::move(element);
            },
            // Accessibility is written once for the whole node.
            [&](const OneOf<AccessibilityLabel, AccessibilityValue, AccessibilityHint, AccessibilityHidden,
                            AccessibilityElement, AccessibilityTraits> auto&) { return std::move(element); },
            // A control's shortcut is said by the control (below), not by a frame around it.
            [&](const KeyboardShortcut& shortcut) {
                if (!carriesOwnAccessibility(node)) element.attribute("aria-keyshortcuts", shortcut.ariaKeys());
                return std::move(element);
            },
            [&](const TextSelection& selection) {
                element.style += selection.enabled ? "user-select:text;" : "user-select:none;";
                return std::move(element);
            },
            // A repeating animation plays keyframes instead, once its value has changed.
            [&](const AnimationModifier& animation) {
                if (animates && !animation.animation.repeatsForever && !node.animationsSettled)
                    element.style += "--tw-animate:" + easedTransitions(animation.animation) + ";";
                return std::move(element);
            },
            [&](const TransitionModifier& transition) {
                if (animates) enter(element, transition.transition, node);
                return std::move(element);
            },
            // Presented once the node is written, after what its content presents.
            [&](const Sheet&) {
                if (attached) presenting_.push_back(Presentation{.node = attached, .isSheet = true, .written = {}});
                return std::move(element);
            },
            [&](const Alert&) {
                if (attached) presenting_.push_back(Presentation{.node = attached, .isSheet = false, .written = {}});
                return std::move(element);
            },
            [&](const OneOf<IgnoresSafeArea, SetFont, ForegroundColor, Tint, Tracking, LineLimit, MinimumScaleFactor,
                            MonospacedDigit, Truncation, MultilineTextAlignment, Disabled, EnvironmentOverride,
                            OnAppear, OnDisappear, OnChange, Task> auto&) { return std::move(element); },
        },
        node.modifiers[index]);
}

}  // namespace tidewell::platform::ui
