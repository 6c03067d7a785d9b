#include "platform/ui/PageWriter.h"
#include "platform/ui/SymbolImage.h"

#include <fmt/format.h>

#include <algorithm>

namespace tidewell::platform::ui {

namespace {

Color defaultTint() {
    return Color::rgb(0.2, 0.47, 0.96);
}

}  // namespace

HtmlElement PageWriter::content(const Node& node) {
    HtmlElement element;
    switch (node.kind) {
        case NodeKind::empty:
        case NodeKind::spacer:
            return element;
        case NodeKind::vstack:
            element.addClass("tw-v");
            element.style = stackStyle(node);
            element.body = children(node, ParentAxis::column);
            return element;
        case NodeKind::hstack:
            element.addClass("tw-h");
            element.style = stackStyle(node);
            element.body = children(node, ParentAxis::row);
            return element;
        case NodeKind::zstack:
            element.addClass("tw-z");
            element.style = stackStyle(node);
            element.body = children(node, ParentAxis::layered);
            return element;
        case NodeKind::divider:
            element.attribute("role", "separator");
            element.style =
                "background:" + cssColor(Color::primary().opacity(0.12), node.environment.colorScheme) + ";";
            return element;
        case NodeKind::gridRow:
            element.addClass("tw-row");
            element.body = children(node, ParentAxis::layered);
            return element;
        case NodeKind::form:
            element.addClass("tw-v");
            element.style = "gap:18px;padding:20px;align-items:stretch;";
            element.body = children(node, ParentAxis::column);
            return element;
        case NodeKind::text:
            return text(node);
        case NodeKind::label:
            return label(node);
        case NodeKind::image:
            return image(node);
        case NodeKind::shape:
            return shape(node);
        case NodeKind::button:
            return button(node);
        case NodeKind::toggle:
            return toggle(node);
        case NodeKind::textField:
            return textField(node);
        case NodeKind::stepper:
            return stepper(node);
        case NodeKind::picker:
            return picker(node);
        case NodeKind::scrollView:
            return scrollView(node);
        case NodeKind::grid:
            return grid(node);
        case NodeKind::lazyVGrid:
            return lazyVGrid(node);
        case NodeKind::section:
            return section(node);
        case NodeKind::disclosureGroup:
            return disclosureGroup(node);
        case NodeKind::progressView:
            return progressView(node);
        case NodeKind::alert:
            return alert(node);
    }
    return element;
}

HtmlElement PageWriter::text(const Node& node) {
    HtmlElement element;
    element.tag = "span";
    element.addClass("tw-text");
    textStyle(element, node);
    if (const auto limit = node.environment.lineLimit) {
        element.style += *limit == 1 ? "white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:100%;"
                                     : fmt::format(
                                           "display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:{};"
                                           "overflow:hidden;",
                                           *limit);
    }
    element.body = escapeHtml(node.text);
    return element;
}

HtmlElement PageWriter::label(const Node& node) {
    HtmlElement element;
    element.tag = "span";
    element.addClass("tw-label");
    textStyle(element, node);
    element.body = symbolImageSvg(node.systemImage) + "<span>" + escapeHtml(node.text) + "</span>";
    return element;
}

HtmlElement PageWriter::image(const Node& node) {
    HtmlElement element;
    element.tag = "span";
    element.addClass("tw-label");
    textStyle(element, node);
    element.attribute("role", "img");
    element.attribute("aria-label", node.systemImage);
    element.body = symbolImageSvg(node.systemImage);
    return element;
}

HtmlElement PageWriter::shape(const Node& node) {
    HtmlElement element;
    const ShapePaint& paint = *node.paint;
    const ColorScheme scheme = node.environment.colorScheme;
    const Shape& outline = paint.shape;
    const double inset = outline.insetAmount();
    if (outline.trimFrom() > 0 || outline.trimTo() < 1) {
        // A trimmed outline needs a path: drawn from the top clockwise, as a stroke.
        const double lineWidth = paint.stroke ? paint.strokeStyle.lineWidth : 0;
        const std::string colour = cssColor(paint.stroke ? *paint.stroke : paint.fill.value_or(Color::clear()), scheme);
        const double length = std::max(0.0, (outline.trimTo() - outline.trimFrom()) * 100);
        element.tag = "svg";
        element.style = "overflow:visible;width:100%;height:100%;";
        element.body = fmt::format(
            R"svg(<circle cx="50%" cy="50%" style="r:calc(50% - {}px)" fill="none" stroke="{}" stroke-width="{}" )svg"
            R"svg(stroke-linecap="{}" pathLength="100" stroke-dasharray="{} 100" stroke-dashoffset="{}"/>)svg",
            cssNumber(inset), colour, cssNumber(lineWidth),
            paint.strokeStyle.lineCap == LineCap::round ? "round" : "butt", cssNumber(length),
            cssNumber(-outline.trimFrom() * 100));
        return element;
    }
    switch (outline.kind()) {
        case ShapeKind::rectangle:
            break;
        case ShapeKind::roundedRectangle:
            element.style = "border-radius:" + cssNumber(outline.cornerRadius()) + "px;";
            break;
        case ShapeKind::capsule:
            element.style = "border-radius:9999px;";
            break;
        case ShapeKind::circle:
            element.style = "border-radius:50%;aspect-ratio:1;max-width:100%;max-height:100%;margin:auto;";
            break;
    }
    if (inset > 0) element.style += fmt::format("margin:{}px;", cssNumber(inset));
    if (paint.fill) element.style += "background:" + cssColor(*paint.fill, scheme) + ";";
    if (paint.stroke)
        element.style +=
            fmt::format("outline:{0}px solid {1};outline-offset:-{2}px;", cssNumber(paint.strokeStyle.lineWidth),
                        cssColor(*paint.stroke, scheme), cssNumber(paint.strokeStyle.lineWidth / 2));
    return element;
}

HtmlElement PageWriter::button(const Node& node) {
    HtmlElement element;
    element.tag = "button";
    element.addClass("tw-button");
    element.attribute("type", "button");
    identify(element, node);
    if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
    element.body = children(node, ParentAxis::column);
    return element;
}

HtmlElement PageWriter::toggle(const Node& node) {
    const ColorScheme scheme = node.environment.colorScheme;
    HtmlElement element;
    element.tag = "label";
    element.addClass("tw-toggle");
    element.style =
        fmt::format("--tw-tint:{};--tw-off:{};", cssColor(node.environment.tint.value_or(defaultTint()), scheme),
                    cssColor(Color::primary().opacity(0.15), scheme));
    HtmlElement input;
    input.tag = "input";
    input.attribute("type", "checkbox");
    input.attribute("role", "switch");
    identify(input, node);
    if (node.control.isOn && node.control.isOn->get()) input.attribute("checked", "checked");
    if (!node.environment.isEnabled) input.attribute("disabled", "disabled");
    element.body = children(node, ParentAxis::row) + input.html();
    return element;
}

HtmlElement PageWriter::textField(const Node& node) {
    HtmlElement element;
    element.tag = "input";
    element.addClass("tw-field");
    textStyle(element, node);
    element.attribute("type", "text");
    identify(element, node);
    element.attribute("placeholder", node.text);
    element.attribute("aria-label", node.text);
    if (node.control.text) element.attribute("value", node.control.text->get());
    if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
    return element;
}

HtmlElement PageWriter::stepper(const Node& node) {
    HtmlElement element;
    element.addClass("tw-h");
    element.style = "gap:8px;align-items:center;";
    HtmlElement group;
    group.addClass("tw-h");
    group.attribute("role", "group");
    identify(group, node);
    const std::string disabled = node.environment.isEnabled ? "" : " disabled";
    group.body = fmt::format(R"(<button type="button" aria-label="Decrement" data-step="down"{0}>&#8722;</button>)"
                             R"(<button type="button" aria-label="Increment" data-step="up"{0}>+</button>)",
                             disabled);
    element.body = children(node, ParentAxis::row) + group.html();
    return element;
}

HtmlElement PageWriter::picker(const Node& node) {
    HtmlElement element;
    element.tag = "select";
    textStyle(element, node);
    identify(element, node);
    element.attribute("aria-label", node.text);
    if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
    for (std::size_t index = 0; index < node.control.options.size(); ++index)
        element.body += fmt::format(R"(<option value="{}"{}>{}</option>)", index,
                                    static_cast<int>(index) == node.control.selectedIndex ? " selected" : "",
                                    escapeHtml(node.control.options[index]));
    return element;
}

HtmlElement PageWriter::scrollView(const Node& node) {
    HtmlElement element;
    const bool horizontal = node.scrollAxes.front() == Axis::horizontal;
    element.addClass(horizontal ? "tw-scroll tw-h" : "tw-scroll tw-v");
    if (!node.showsIndicators) element.addClass("tw-hidden-bars");
    element.body = children(node, horizontal ? ParentAxis::row : ParentAxis::column);
    return element;
}

HtmlElement PageWriter::grid(const Node& node) {
    HtmlElement element;
    std::size_t columns = 1;
    for (const auto& row : node.children) columns = std::max(columns, row.children.size());
    element.addClass("tw-grid");
    element.style =
        fmt::format("grid-template-columns:repeat({},auto);column-gap:{}px;row-gap:{}px;justify-items:{};", columns,
                    cssNumber(node.spacing), cssNumber(node.verticalSpacing), flexAlignment(node.horizontalAlignment));
    element.body = children(node, ParentAxis::layered);
    return element;
}

HtmlElement PageWriter::lazyVGrid(const Node& node) {
    HtmlElement element;
    std::string columns;
    for (const auto& column : node.columns) {
        if (column.kind == GridColumn::Kind::fixed)
            columns += cssNumber(column.minimum) + "px ";
        else if (column.kind == GridColumn::Kind::adaptive)
            columns += fmt::format("repeat(auto-fill,minmax({}px,1fr)) ", cssNumber(column.minimum));
        else
            columns += fmt::format("minmax({}px,1fr) ", cssNumber(column.minimum));
    }
    element.addClass("tw-grid");
    element.style = fmt::format("grid-template-columns:{};gap:{}px;justify-items:{};", columns, cssNumber(node.spacing),
                                flexAlignment(node.horizontalAlignment));
    element.body = children(node, ParentAxis::layered);
    return element;
}

HtmlElement PageWriter::section(const Node& node) {
    HtmlElement element;
    element.addClass("tw-v");
    element.style = "align-items:stretch;";
    HtmlElement rows;
    rows.addClass("tw-v");
    rows.style = fmt::format("gap:10px;padding:10px 12px;border-radius:8px;align-items:stretch;background:{};",
                             cssColor(Color::primary().opacity(0.04), node.environment.colorScheme));
    rows.body = children(node, ParentAxis::column);
    element.body =
        (node.text.empty() ? "" : R"(<h3 class="tw-section-header">)" + escapeHtml(node.text) + "</h3>") + rows.html();
    return element;
}

HtmlElement PageWriter::disclosureGroup(const Node& node) {
    HtmlElement element;
    element.tag = "details";
    element.addClass("tw-disclosure");
    if (node.control.isOn && node.control.isOn->get()) element.attribute("open", "open");
    HtmlElement summary;
    summary.tag = "summary";
    identify(summary, node);
    if (!node.children.empty()) summary.body = view(node.children.front(), ParentAxis::row);
    element.body = summary.html();
    for (std::size_t index = 1; index < node.children.size(); ++index)
        element.body += view(node.children[index], ParentAxis::column);
    return element;
}

HtmlElement PageWriter::progressView(const Node& node) {
    HtmlElement element;
    element.tag = "progress";
    element.style =
        "accent-color:" + cssColor(node.environment.tint.value_or(defaultTint()), node.environment.colorScheme) +
        ";width:100%;";
    if (node.control.fraction) {
        element.attribute("max", "1");
        element.attribute("value", cssNumber(*node.control.fraction));
    }
    return element;
}

HtmlElement PageWriter::alert(const Node& node) {
    HtmlElement element;
    element.addClass("tw-alert");
    element.attribute("role", "alertdialog");
    element.attribute("aria-label", node.text);
    static const Color background = Color::dynamic("alertBackground", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.2, 0.2, 0.2, 1} : Rgba{0.97, 0.97, 0.97, 1};
    });
    element.style = "background:" + cssColor(background, node.environment.colorScheme) + ";";
    Node title;
    title.kind = NodeKind::text;
    title.text = node.text;
    title.path = node.path + ".title";
    title.environment = node.environment;
    title.environment.font = Font::system(13, FontWeight::bold);
    element.body = view(title, ParentAxis::column) + children(node, ParentAxis::column);
    return element;
}

}  // namespace tidewell::platform::ui
