#include "platform/foundation/UnicodeText.h"
#include "platform/ui/PageWriter.h"
#include "platform/ui/SymbolImage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tidewell::platform::ui {

namespace {

Color defaultTint() {
    return Color::rgb(0.2, 0.47, 0.96);
}

// CSS's gradient angle: 0 points up, 90 to the right.
std::string gradientCss(const LinearGradient& gradient, ColorScheme scheme) {
    const double degrees =
        std::atan2(gradient.end.x - gradient.start.x, gradient.start.y - gradient.end.y) * 180 / std::numbers::pi;
    std::string css = fmt::format("linear-gradient({}deg", cssNumber(degrees < 0 ? degrees + 360 : degrees));
    const std::size_t count = gradient.colors.size();
    for (std::size_t index = 0; index < count; ++index)
        css +=
            fmt::format(",{} {}%", cssColor(gradient.colors[index], scheme),
                        cssNumber(count > 1 ? 100.0 * static_cast<double>(index) / static_cast<double>(count - 1) : 0));
    return css + ")";
}

std::string_view lineCap(LineCap cap) {
    switch (cap) {
        case LineCap::butt:
            return "butt";
        case LineCap::round:
            return "round";
        case LineCap::square:
            return "square";
    }
    return "butt";
}

// The outline of a shape inset in its frame, as an SVG element whose path
// starts where the shape's own path does: a circle at three o'clock, a
// rectangle at its top edge, both running clockwise.
std::string outlineSvg(const Shape& shape, double inset) {
    const std::string box =
        fmt::format(R"svg(x="{0}" y="{0}" style="width:calc(100% - {1}px);height:calc(100% - {1}px)")svg",
                    cssNumber(inset), cssNumber(2 * inset));
    switch (shape.kind()) {
        case ShapeKind::rectangle:
            return "<rect " + box;
        case ShapeKind::roundedRectangle:
            return fmt::format(R"(<rect {} rx="{}")", box, cssNumber(shape.cornerRadius()));
        case ShapeKind::capsule:
            return fmt::format(R"(<rect {} rx="9999")", box);
        case ShapeKind::circle:
            return fmt::format(R"svg(<circle cx="50%" cy="50%" style="r:calc(50% - {}px)")svg", cssNumber(inset));
    }
    return "<rect " + box;
}

// Halves of a text cut at a character boundary near its middle.
std::pair<std::string_view, std::string_view> splitInHalves(std::string_view text) {
    const std::size_t middle = platform::characterBoundaryAtOrBefore(text, text.size() / 2);
    return {text.substr(0, middle), text.substr(middle)};
}

}  // namespace

HtmlElement PageWriter::content(const Node& node) {
    return std::visit([&](const auto& kind) { return render(node, kind); }, node.content);
}

HtmlElement PageWriter::render(const Node&, const kind::Empty&) {
    return {};
}

HtmlElement PageWriter::render(const Node&, const kind::Spacer&) {
    return {};
}

HtmlElement PageWriter::stack(const Node& node, std::string_view className, ParentAxis axis, std::string style) {
    HtmlElement element;
    element.addClass(className);
    element.style = std::move(style);
    element.appendChildren(node, axis);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::VStack& kind) {
    return stack(node, "tw-v", ParentAxis::column, stackStyle(kind));
}

// Only the built rows are written, the others stand as empty room of their
// height; the page reports where it scrolled to by the stack's path. Each row
// goes in an item of its own, which tells its place among all of them and
// which a kept row's own element cannot.
HtmlElement PageWriter::render(const Node& node, const kind::LazyVStack& lazy) {
    HtmlElement element;
    element.addClass("tw-v");
    element.style = stackStyle(lazy);
    element.attribute("role", "list");
    // The stack's own path, whichever of its elements this is.
    element.attribute("data-lazy", node.path);
    const auto room = [&](std::size_t rows) {
        if (rows == 0) return;
        const double height = std::max(0.0, static_cast<double>(rows) * lazy.rowHeight - lazy.spacing);
        element.append(
            fmt::format(R"(<div aria-hidden="true" style="height:{}px;flex:none"></div>)", cssNumber(height)));
    };
    const std::string count = std::to_string(lazy.count);
    std::size_t next = 0;
    for (std::size_t child = 0; child < node.children.size(); ++child) {
        const std::size_t row = lazy.rows[child];
        room(row - next);
        HtmlElement item;
        item.addClass("tw-v");
        item.style = "align-self:stretch;" + stackStyle(lazy);
        item.attribute("role", "listitem");
        item.attribute("aria-setsize", count);
        item.attribute("aria-posinset", std::to_string(row + 1));
        item.attribute("data-row", std::to_string(row));
        item.attribute("data-path", node.children[child].path + "@item");
        item.appendView(node.children[child], ParentAxis::column);
        element.appendElement(std::move(item));
        next = row + 1;
    }
    room(lazy.count - std::min(next, lazy.count));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::HStack& kind) {
    return stack(node, "tw-h", ParentAxis::row, stackStyle(kind));
}

HtmlElement PageWriter::render(const Node& node, const kind::ZStack& kind) {
    return stack(node, "tw-z", ParentAxis::layered, stackStyle(kind));
}

HtmlElement PageWriter::render(const Node& node, const kind::FlowStack& kind) {
    return stack(node, "tw-h", ParentAxis::flow, stackStyle(kind));
}

HtmlElement PageWriter::render(const Node& node, const kind::Divider&) {
    HtmlElement element;
    element.attribute("role", "separator");
    element.style = "background:" + cssColor(Color::primary().opacity(0.12), node.environment.colorScheme) + ";";
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Text& text) {
    HtmlElement element;
    element.tag = "span";
    element.addClass("tw-text");
    textStyle(element, node);
    const auto limit = node.environment.lineLimit;
    if (limit == 1 && node.environment.truncationMode == TruncationMode::middle) {
        // The first half gives way and ends in an ellipsis; the second stays
        // whole, and only when it alone is too wide does it lose its start,
        // behind an ellipsis of its own rather than a glyph cut in two.
        const auto [head, tail] = splitInHalves(text.text);
        element.addClass("tw-middle");
        element.append(R"(<span class="tw-head">)" + escapeHtml(head) + R"(</span><span class="tw-tail"><span>)" +
                       escapeHtml(tail) + "</span></span>");
        return element;
    }
    if (limit == 1)
        element.style += node.environment.truncationMode == TruncationMode::head
                             ? "white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:100%;direction:rtl;"
                             : "white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:100%;";
    else if (limit)
        element.style += fmt::format(
            "display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:{};overflow:hidden;", *limit);
    // Text may shrink this far before it is cut; the page's script fits it.
    if (node.environment.minimumScaleFactor < 1)
        element.attribute("data-minimum-scale", cssNumber(node.environment.minimumScaleFactor));
    element.append(escapeHtml(text.text));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Label& label) {
    HtmlElement element;
    element.tag = "span";
    element.addClass("tw-label");
    textStyle(element, node);
    // On one line the title is cut, the symbol never.
    const bool oneLine = node.environment.lineLimit == 1;
    element.append(symbolImageSvg(label.systemImage) + (oneLine ? R"(<span class="tw-cut">)" : "<span>") +
                   escapeHtml(label.title) + "</span>");
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Image& image) {
    HtmlElement element;
    if (!image.file.empty()) {
        element.tag = "img";
        element.addClass("tw-image");
        element.attribute("alt", "");
        images_.insert(image.file);
        element.attribute("src", imageURL_(image.file));
        return element;
    }
    element.tag = "span";
    element.addClass("tw-label");
    textStyle(element, node);
    if (isNamedByItsButton(node)) {
        element.attribute("aria-hidden", "true");
    } else {
        element.attribute("role", "img");
        element.attribute("aria-label", symbolSpokenName(image.systemName));
    }
    element.append(symbolImageSvg(image.systemName));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::ShapeView& view) {
    HtmlElement element;
    const ShapePaint& paint = view.paint;
    const ColorScheme scheme = node.environment.colorScheme;
    const Shape& outline = paint.shape;
    const double inset = outline.insetAmount();
    const double from = std::clamp(outline.trimFrom(), 0.0, 1.0);
    const double to = std::clamp(outline.trimTo(), 0.0, 1.0);
    if (from > 0 || to < 1) {
        // A trimmed outline is a dashed stroke of the shape's own path.
        element.tag = "svg";
        element.style = "overflow:visible;width:100%;height:100%;";
        if (to <= from || !paint.stroke) return element;
        element.append(fmt::format(
            R"({} fill="none" stroke="{}" stroke-width="{}" stroke-linecap="{}" pathLength="100" )"
            R"(stroke-dasharray="{} 100" stroke-dashoffset="{}"/>)",
            outlineSvg(outline, inset), cssColor(*paint.stroke, scheme), cssNumber(paint.strokeStyle.lineWidth),
            lineCap(paint.strokeStyle.lineCap), cssNumber((to - from) * 100), cssNumber(-from * 100)));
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
    if (paint.gradient) element.style += "background:" + gradientCss(*paint.gradient, scheme) + ";";
    if (paint.stroke)
        element.style +=
            fmt::format("outline:{0}px solid {1};outline-offset:-{2}px;", cssNumber(paint.strokeStyle.lineWidth),
                        cssColor(*paint.stroke, scheme), cssNumber(paint.strokeStyle.lineWidth / 2));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Canvas& canvas) {
    const ColorScheme scheme = node.environment.colorScheme;
    HtmlElement element;
    element.tag = "svg";
    element.attribute("viewBox", fmt::format("0 0 {} {}", cssNumber(canvas.size.width), cssNumber(canvas.size.height)));
    element.attribute("aria-hidden", "true");
    element.style = fmt::format("overflow:visible;width:{}px;height:{}px;", cssNumber(canvas.size.width),
                                cssNumber(canvas.size.height));
    for (const auto& drawn : canvas.strokes) {
        HtmlElement path;
        path.tag = "path";
        path.attribute("d", drawn.path.svgData());
        path.attribute("fill", drawn.fill ? cssColor(*drawn.fill, scheme) : "none");
        if (drawn.stroke) {
            path.attribute("stroke", cssColor(*drawn.stroke, scheme));
            path.attribute("stroke-width", cssNumber(drawn.style.lineWidth));
            path.attribute("stroke-linecap", lineCap(drawn.style.lineCap));
        }
        element.appendElement(std::move(path));
    }
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::GeometryReader&) {
    HtmlElement element;
    element.addClass("tw-z");
    // A reader takes the space it is given. Its content was built for the
    // size the tree proposed, which may be more than that space: it may
    // spill over, unclipped, but never grows the reader, or a backdrop drawn
    // for the whole window would grow past the area it backs and be centred
    // over its neighbours.
    element.style = "place-items:start;contain:size;";
    element.appendChildren(node, ParentAxis::layered);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Button&) {
    HtmlElement element;
    element.tag = "button";
    element.addClass("tw-button");
    element.attribute("type", "button");
    // A disabled button is only marked so (by identify): it keeps the focus it
    // holds while it waits, stays within the keyboard's reach and is read as
    // dimmed; the page and the program refuse its presses.
    identify(element, node);
    element.appendChildren(node, ParentAxis::column);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Toggle& toggle) {
    const ColorScheme scheme = node.environment.colorScheme;
    const bool isCheckbox = node.environment.toggleStyle == ToggleStyle::checkbox;
    HtmlElement element;
    element.tag = "label";
    element.addClass(isCheckbox ? "tw-toggle tw-checkbox" : "tw-toggle");
    element.style =
        fmt::format("--tw-tint:{};--tw-off:{};", cssColor(node.environment.tint.value_or(defaultTint()), scheme),
                    cssColor(Color::primary().opacity(0.15), scheme));
    HtmlElement input;
    input.tag = "input";
    input.attribute("type", "checkbox");
    if (!isCheckbox) input.attribute("role", "switch");
    identify(input, node);
    accessibility(input, node);
    if (toggle.isOn.get()) input.attribute("checked", "checked");
    if (!node.environment.isEnabled) input.attribute("disabled", "disabled");
    // A checkbox stands before its label, a switch after it.
    if (!isCheckbox) element.appendChildren(node, ParentAxis::row);
    element.appendElement(std::move(input));
    if (isCheckbox) element.appendChildren(node, ParentAxis::row);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::TextField& field) {
    HtmlElement element;
    element.tag = "input";
    element.addClass("tw-field");
    textStyle(element, node);
    element.attribute("type", "text");
    identify(element, node);
    element.attribute("placeholder", field.placeholder);
    // A field under a visible label is named by it; the placeholder, often an example, names it only without one.
    if (!node.modifier<AccessibilityLabel>()) element.attribute("aria-label", field.placeholder);
    element.attribute("value", field.text.get());
    if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Stepper&) {
    HtmlElement element;
    element.addClass("tw-h");
    element.style = "gap:8px;align-items:center;";
    HtmlElement group;
    group.addClass("tw-h tw-stepper");
    group.attribute("role", "group");
    identify(group, node);
    // Disabled, as a button is: the step that reached the bound keeps the focus.
    const std::string disabled = node.environment.isEnabled ? "" : R"( aria-disabled="true")";
    // Each button says which field it steps: the stepper's label, else the words it shows.
    const auto* label = node.modifier<AccessibilityLabel>();
    const std::string field = escapeHtml(label ? label->text : shownWords(node));
    group.append(fmt::format(R"(<button type="button" aria-label="Decrease {1}" data-step="down"{0}>&#8722;</button>)"
                             R"(<button type="button" aria-label="Increase {1}" data-step="up"{0}>+</button>)",
                             disabled, field));
    element.appendChildren(node, ParentAxis::row);
    element.appendElement(std::move(group));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Picker& picker) {
    HtmlElement element;
    element.tag = "select";
    element.addClass("tw-picker");
    textStyle(element, node);
    identify(element, node);
    if (!node.modifier<AccessibilityLabel>()) element.attribute("aria-label", picker.label);
    if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
    for (std::size_t index = 0; index < picker.options.size(); ++index)
        element.append(fmt::format(R"(<option value="{}"{}>{}</option>)", index,
                                   static_cast<int>(index) == picker.selectedIndex ? " selected" : "",
                                   escapeHtml(picker.options[index])));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::ScrollView& scroll) {
    HtmlElement element;
    const bool horizontal = scroll.axis == Axis::horizontal;
    element.addClass(horizontal ? "tw-scroll tw-h" : "tw-scroll tw-v");
    if (!scroll.showsIndicators) element.addClass("tw-hidden-bars");
    // The page's own room below a control scrolled into view, above the floating bar.
    if (scroll.floatingBarHeight > 0)
        element.style += "scroll-padding-bottom:calc(" + cssNumber(scroll.floatingBarHeight) + "px + 24px);";
    element.appendChildren(node, horizontal ? ParentAxis::row : ParentAxis::column);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Grid& grid) {
    HtmlElement element;
    std::size_t columns = 1;
    for (const auto& row : node.children) columns = std::max(columns, row.children.size());
    element.addClass("tw-grid");
    element.style =
        fmt::format("grid-template-columns:repeat({},auto);column-gap:{}px;row-gap:{}px;justify-items:{};", columns,
                    cssNumber(grid.horizontalSpacing), cssNumber(grid.verticalSpacing), flexAlignment(grid.alignment));
    element.appendChildren(node, ParentAxis::layered);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::GridRow&) {
    HtmlElement element;
    element.addClass("tw-row");
    element.appendChildren(node, ParentAxis::layered);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::LazyVGrid& grid) {
    HtmlElement element;
    std::string columns;
    for (const auto& column : grid.columns) {
        if (column.kind == GridColumn::Kind::fixed)
            columns += cssNumber(column.minimum) + "px ";
        else if (column.kind == GridColumn::Kind::adaptive)
            columns += fmt::format("repeat(auto-fill,minmax({}px,1fr)) ", cssNumber(column.minimum));
        else
            columns += fmt::format("minmax({}px,1fr) ", cssNumber(column.minimum));
    }
    element.addClass("tw-grid");
    element.style = fmt::format("grid-template-columns:{};gap:{}px;justify-items:{};", columns, cssNumber(grid.spacing),
                                flexAlignment(grid.alignment));
    element.appendChildren(node, ParentAxis::layered);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Form&) {
    HtmlElement element;
    element.addClass("tw-v");
    element.style = "gap:18px;padding:20px;align-items:stretch;";
    element.appendChildren(node, ParentAxis::column);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Section& section) {
    HtmlElement element;
    element.addClass("tw-v");
    element.style = "align-items:stretch;";
    HtmlElement rows;
    rows.addClass("tw-v");
    rows.style = fmt::format("gap:10px;padding:10px 12px;border-radius:8px;align-items:stretch;background:{};",
                             cssColor(Color::primary().opacity(0.04), node.environment.colorScheme));
    rows.appendChildren(node, ParentAxis::column);
    if (!section.header.empty())
        // Under the page's title, the one first-level heading.
        element.append(R"(<h2 class="tw-section-header">)" + escapeHtml(section.header) + "</h2>");
    element.appendElement(std::move(rows));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::DisclosureGroup& group) {
    HtmlElement element;
    element.tag = "details";
    element.addClass("tw-disclosure");
    if (group.isExpanded.get()) element.attribute("open", "open");
    HtmlElement summary;
    summary.tag = "summary";
    identify(summary, node);
    // The control's own chevron, turned down while open, in place of the browser's marker.
    summary.append(symbolImageSvg("chevron.right"));
    if (!node.children.empty()) summary.appendView(node.children.front(), ParentAxis::row);
    element.appendElement(std::move(summary));
    element.appendChildren(node, ParentAxis::column, 1);
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::ProgressView& progress) {
    HtmlElement element;
    element.tag = "progress";
    const std::string tint = cssColor(node.environment.tint.value_or(defaultTint()), node.environment.colorScheme);
    if (!progress.fraction) {
        // Without a value it is the platform's small spinning indicator, which reads as work under way; untinted,
        // it takes the colour of the text beside it.
        element.addClass("tw-spinner");
        if (node.environment.tint) element.style = "color:" + tint + ";";
        // In a button the button's words say what is under way; read again, they would name it twice.
        if (isNamedByItsButton(node)) element.attribute("aria-hidden", "true");
        return element;
    }
    // Drawn by the page rather than left to the browser, which picks a near-white track beside a mid-tone tint
    // in dark: the bar is the tint and its track a faint wash of it, distinct in either appearance.
    element.addClass("tw-bar");
    element.style = "--tw-tint:" + tint + ";width:100%;";
    // In whole percent, which is what a screen reader reads out.
    element.attribute("max", "100");
    element.attribute("value", std::to_string(std::lround(std::clamp(*progress.fraction, 0.0, 1.0) * 100)));
    return element;
}

HtmlElement PageWriter::render(const Node& node, const kind::Alert& alert) {
    HtmlElement element;
    element.addClass("tw-alert");
    element.attribute("role", "alertdialog");
    element.attribute("aria-modal", "true");
    element.attribute("aria-label", alert.title);
    if (!alert.messageIdentifier.empty()) element.attribute("aria-describedby", alert.messageIdentifier);
    if (alert.isStyled) {
        element.addClass("tw-styled");
        element.appendChildren(node, ParentAxis::column);
        return element;
    }
    static const Color background = Color::dynamic("alertBackground", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.2, 0.2, 0.2, 1} : Rgba{0.97, 0.97, 0.97, 1};
    });
    element.style = "background:" + cssColor(background, node.environment.colorScheme) + ";";
    Node title;
    title.content = kind::Text{alert.title};
    title.path = node.path + ".title";
    title.environment = node.environment;
    title.environment.font = Font::system(13, FontWeight::bold);
    // The title is made here and gone once this returns, so it is written now.
    element.append(writtenApart(title, ParentAxis::column));
    element.appendChildren(node, ParentAxis::column);
    return element;
}

}  // namespace tidewell::platform::ui
