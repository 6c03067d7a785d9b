#include "platform/ui/PageWriter.h"

#include <fmt/format.h>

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

}  // namespace

HtmlElement PageWriter::wrap(HtmlElement inner, const Expansion& expansion) {
    inner.style += placementStyle(Node{}, ParentAxis::column, expansion);
    HtmlElement wrapper;
    wrapper.addClass("tw-w");
    wrapper.body = inner.html();
    return wrapper;
}

HtmlElement PageWriter::transformed(HtmlElement element, const Expansion& expansion, const std::string& transform) {
    HtmlElement wrapper = wrap(std::move(element), expansion);
    wrapper.style += "transform:" + transform + ";";
    return wrapper;
}

HtmlElement PageWriter::layer(const Layer& layer, HtmlElement element, const Expansion& expansion, ColorScheme scheme,
                              bool behind) {
    element.addClass("tw-content");
    HtmlElement wrapper = wrap(std::move(element), expansion);
    HtmlElement drawn;
    drawn.addClass("tw-layer");
    drawn.style = fmt::format("align-items:{};justify-content:{};", flexAlignment(layer.alignment.horizontal),
                              flexAlignment(layer.alignment.vertical));
    if (!behind) drawn.style += "z-index:2;";
    if (layer.material) {
        const bool dark = scheme == ColorScheme::dark;
        const double alpha = *layer.material == Material::ultraThin ? 0.35
                             : *layer.material == Material::thin    ? 0.55
                                                                    : 0.72;
        drawn.style += fmt::format("background:rgba({0},{0},{0},{1});backdrop-filter:blur(20px);", dark ? 40 : 246,
                                   cssNumber(alpha));
    }
    if (layer.node) drawn.body = view(*layer.node, ParentAxis::layered);
    wrapper.body = behind ? drawn.html() + wrapper.body : wrapper.body + drawn.html();
    return wrapper;
}

void PageWriter::present(const Node& presented, bool isSheet) {
    presented_ += isSheet ? R"(<div class="tw-modal"><div class="tw-sheet" role="dialog" aria-modal="true">)" +
                                view(presented, ParentAxis::column) + "</div></div>"
                          : R"(<div class="tw-modal">)" + view(presented, ParentAxis::column) + "</div>";
}

HtmlElement PageWriter::apply(const Modifier& modifier, HtmlElement element, const Node& node, Expansion& expansion) {
    const ColorScheme scheme = node.environment.colorScheme;
    if (const auto* padding = std::get_if<Padding>(&modifier)) {
        HtmlElement wrapper = wrap(std::move(element), expansion);
        wrapper.style += fmt::format("padding:{}px {}px {}px {}px;", cssNumber(padding->insets.top),
                                     cssNumber(padding->insets.trailing), cssNumber(padding->insets.bottom),
                                     cssNumber(padding->insets.leading));
        return wrapper;
    }
    if (const auto* frame = std::get_if<Frame>(&modifier)) {
        HtmlElement wrapper = wrap(std::move(element), expansion);
        applyLayoutModifier(modifier, expansion);
        wrapper.style += frameStyle(*frame);
        return wrapper;
    }
    if (const auto* background = std::get_if<Background>(&modifier))
        return layer(*background, std::move(element), expansion, scheme, true);
    if (const auto* overlay = std::get_if<Overlay>(&modifier))
        return layer(*overlay, std::move(element), expansion, scheme, false);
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
    if (std::holds_alternative<FixedSize>(modifier)) applyLayoutModifier(modifier, expansion);
    if (const auto* help = std::get_if<Help>(&modifier)) element.attribute("title", help->text);
    if (const auto* identifier = std::get_if<Identifier>(&modifier)) element.attribute("id", identifier->value);
    if (const auto* label = std::get_if<AccessibilityLabel>(&modifier)) element.attribute("aria-label", label->text);
    if (const auto* value = std::get_if<AccessibilityValue>(&modifier))
        element.attribute("aria-description", value->text);
    if (const auto* hint = std::get_if<AccessibilityHint>(&modifier))
        element.attribute("aria-roledescription", hint->text);
    if (const auto* hidden = std::get_if<AccessibilityHidden>(&modifier); hidden && hidden->hidden)
        element.attribute("aria-hidden", "true");
    if (const auto* accessibility = std::get_if<AccessibilityElement>(&modifier)) {
        if (accessibility->children == AccessibilityChildBehavior::ignore)
            element.attribute("aria-hidden", "true");
        else if (!element.hasAttribute("role"))
            element.attribute("role", "group");
    }
    if (const auto* traits = std::get_if<AccessibilityTraits>(&modifier)) {
        for (const auto trait : traits->traits) {
            if (trait == AccessibilityTrait::isSelected)
                element.attribute(node.kind == NodeKind::button ? "aria-pressed" : "aria-selected", "true");
            if (trait == AccessibilityTrait::isHeader) element.attribute("role", "heading");
            if (trait == AccessibilityTrait::isButton && node.kind != NodeKind::button)
                element.attribute("role", "button");
        }
    }
    if (const auto* shortcut = std::get_if<KeyboardShortcut>(&modifier))
        element.attribute("aria-keyshortcuts", shortcut->ariaKeys());
    if (const auto* selection = std::get_if<TextSelection>(&modifier))
        element.style += selection->enabled ? "user-select:text;" : "user-select:none;";
    if (const auto* sheet = std::get_if<Sheet>(&modifier); sheet && sheet->node) present(*sheet->node, true);
    if (const auto* presented = std::get_if<Alert>(&modifier); presented && presented->node)
        present(*presented->node, false);
    return element;
}

}  // namespace tidewell::platform::ui
