#include "platform/ui/PageWriter.h"
#include "platform/ui/RepeatingKeyframes.h"

#include <fmt/format.h>

#include <string>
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

}  // namespace

HtmlElement PageWriter::wrap(HtmlElement inner, const Expansion& expansion, const Expansion& outside) {
    inner.style += wrappedPlacementStyle(expansion);
    HtmlElement wrapper;
    wrapper.addClass("tw-w");
    wrapper.style = capStyle(outside);
    wrapper.body = inner.html();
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
    if (drawn) backdrop.body = view(*drawn, ParentAxis::layered);
    wrapper.body = behind ? backdrop.html() + wrapper.body : wrapper.body + backdrop.html();
    return wrapper;
}

void PageWriter::present(const Node& presented, bool isSheet) {
    // A sheet is named by its first heading.
    presented_ += isSheet
                      ? R"(<div class="tw-modal"><div class="tw-sheet" role="dialog" aria-modal="true" aria-label=")" +
                            escapeHtml(headingText(presented)) + R"(">)" + view(presented, ParentAxis::column) +
                            "</div></div>"
                      : R"(<div class="tw-modal">)" + view(presented, ParentAxis::column) + "</div>";
}

HtmlElement PageWriter::apply(std::size_t index, HtmlElement element, const Node& node, Expansion& expansion) {
    const Modifier& modifier = node.modifiers[index];
    const ColorScheme scheme = node.environment.colorScheme;
    const Node* attached = nullptr;
    for (const auto& attachment : node.attachments)
        if (attachment.modifier == index) attached = attachment.node.get();
    if (const auto* padding = std::get_if<Padding>(&modifier)) {
        const Expansion inside = expansion;
        applyLayoutModifier(modifier, expansion);
        HtmlElement wrapper = wrap(std::move(element), inside, expansion);
        wrapper.style += fmt::format("padding:{}px {}px {}px {}px;", cssNumber(padding->insets.top),
                                     cssNumber(padding->insets.trailing), cssNumber(padding->insets.bottom),
                                     cssNumber(padding->insets.leading));
        return wrapper;
    }
    if (const auto* frame = std::get_if<Frame>(&modifier)) {
        const Expansion inside = expansion;
        applyLayoutModifier(modifier, expansion);
        // The frame's own bounds are in its style; it carries only a cap from inside.
        Expansion carried = expansion;
        if (frame->maxWidth) carried.maxWidth.reset();
        if (frame->maxHeight) carried.maxHeight.reset();
        HtmlElement wrapper = wrap(std::move(element), inside, carried);
        wrapper.style += frameStyle(*frame);
        return wrapper;
    }
    if (const auto* background = std::get_if<Background>(&modifier))
        return layer(*background, attached, std::move(element), expansion, scheme, true);
    if (const auto* overlay = std::get_if<Overlay>(&modifier))
        return layer(*overlay, attached, std::move(element), expansion, scheme, false);
    if (const auto* clip = std::get_if<ClipShape>(&modifier)) {
        HtmlElement wrapper = wrap(std::move(element), expansion);
        wrapper.style += "overflow:hidden;border-radius:" + cornerRadius(clip->shape) + ";";
        return wrapper;
    }
    if (const auto* shadow = std::get_if<Shadow>(&modifier)) {
        HtmlElement wrapper = wrap(std::move(element), expansion);
        wrapper.style +=
            fmt::format("filter:drop-shadow({}px {}px {}px {});", cssNumber(shadow->x), cssNumber(shadow->y),
                        cssNumber(shadow->radius / 2), cssColor(shadow->color, scheme));
        return wrapper;
    }
    if (const auto* opacity = std::get_if<Opacity>(&modifier)) {
        HtmlElement wrapper = wrap(std::move(element), expansion);
        wrapper.style += "opacity:" + cssNumber(opacity->value) + ";";
        return wrapper;
    }
    if (const auto* offset = std::get_if<Offset>(&modifier))
        return transformed(std::move(element), expansion,
                           fmt::format("translate({}px,{}px)", cssNumber(offset->x), cssNumber(offset->y)));
    if (const auto* rotation = std::get_if<Rotation>(&modifier))
        return transformed(std::move(element), expansion, fmt::format("rotate({}deg)", cssNumber(rotation->degrees)));
    if (const auto* scale = std::get_if<Scale>(&modifier))
        return transformed(std::move(element), expansion,
                           fmt::format("scale({},{})", cssNumber(scale->x), cssNumber(scale->y)));
    // Only the shape takes clicks, as far as the element's own area reaches.
    if (const auto* hitShape = std::get_if<ContentShape>(&modifier))
        element.style += "clip-path:" + hitShapeClip(hitShape->shape) + ";";
    if (const auto* hitTesting = std::get_if<AllowsHitTesting>(&modifier); hitTesting && !hitTesting->enabled)
        element.style += "pointer-events:none;";
    if (std::holds_alternative<FixedSize>(modifier)) applyLayoutModifier(modifier, expansion);
    if (const auto* help = std::get_if<Help>(&modifier)) element.attribute("title", help->text);
    if (const auto* identifier = std::get_if<Identifier>(&modifier)) element.attribute("id", identifier->value);
    if (const auto* shortcut = std::get_if<KeyboardShortcut>(&modifier))
        element.attribute("aria-keyshortcuts", shortcut->ariaKeys());
    if (const auto* selection = std::get_if<TextSelection>(&modifier))
        element.style += selection->enabled ? "user-select:text;" : "user-select:none;";
    if (!node.environment.reduceMotion) {
        // A repeating animation plays keyframes instead, once its value has changed.
        if (const auto* animation = std::get_if<AnimationModifier>(&modifier);
            animation && !animation->animation.repeatsForever)
            element.style += "--tw-animate:all " + animationTiming(animation->animation) + ";";
        if (const auto* transition = std::get_if<TransitionModifier>(&modifier))
            enter(element, transition->transition, node);
    }
    if (attached && std::holds_alternative<Sheet>(modifier)) present(*attached, true);
    if (attached && std::holds_alternative<Alert>(modifier)) present(*attached, false);
    return element;
}

}  // namespace tidewell::platform::ui
