#include "platform/ui/HtmlPage.h"

#include "platform/foundation/Base64.h"
#include "platform/ui/SymbolImage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace tidewell::platform::ui {

std::string escapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        switch (character) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += character;
        }
    }
    return escaped;
}

namespace {

constexpr std::string_view baseStyles = R"(
*{box-sizing:border-box;margin:0}
body{font:13px system-ui,sans-serif;-webkit-font-smoothing:antialiased;min-height:100vh;display:flex;align-items:flex-start;justify-content:flex-start}
.tw-root{display:flex;flex-direction:column;align-items:flex-start}
.tw-w{display:flex;flex-direction:column;align-items:center;justify-content:center;min-width:0;position:relative}
.tw-v{display:flex;flex-direction:column;min-width:0}
.tw-h{display:flex;flex-direction:row;min-width:0}
.tw-z{display:grid;min-width:0}.tw-z>*{grid-area:1/1}
.tw-layer{position:absolute;inset:0;display:flex;flex-direction:column;pointer-events:none}
.tw-layer>*{flex:1 1 auto;align-self:stretch}
.tw-content{position:relative;z-index:1}
.tw-text{white-space:pre-wrap;overflow-wrap:break-word}
.tw-label{display:inline-flex;align-items:center;gap:.4em}
.tw-symbol{width:1.15em;height:1.15em;flex:none}
button.tw-button{all:unset;display:flex;flex-direction:column;align-items:stretch;cursor:pointer}
button.tw-button:disabled{cursor:default}
button.tw-button:focus-visible{outline:2px solid Highlight;outline-offset:2px}
.tw-toggle{display:inline-flex;align-items:center;gap:8px}
.tw-toggle input{appearance:none;width:38px;height:22px;border-radius:11px;background:var(--tw-off);position:relative;cursor:pointer;transition:background .2s}
.tw-toggle input::after{content:"";position:absolute;top:2px;left:2px;width:18px;height:18px;border-radius:50%;background:#fff;box-shadow:0 1px 2px rgba(0,0,0,.3);transition:left .2s}
.tw-toggle input:checked{background:var(--tw-tint)}.tw-toggle input:checked::after{left:18px}
.tw-field{font:inherit;color:inherit;background:transparent;border:none;outline:none;min-width:0;width:100%}
.tw-scroll{overflow:auto;min-height:0}.tw-scroll.tw-hidden-bars{scrollbar-width:none}
.tw-grid{display:grid;align-items:start}.tw-row{display:contents}
.tw-section-header{font-size:11px;font-weight:600;text-transform:uppercase;opacity:.6;margin:0 0 6px 4px}
details.tw-disclosure>summary{cursor:pointer}
.tw-modal{position:fixed;inset:0;display:flex;align-items:center;justify-content:center;background:rgba(0,0,0,.35)}
.tw-sheet{border-radius:12px;box-shadow:0 20px 60px rgba(0,0,0,.35);overflow:hidden;max-width:90vw;max-height:90vh}
.tw-alert{width:260px;border-radius:12px;padding:20px;display:flex;flex-direction:column;gap:10px;text-align:center;box-shadow:0 20px 60px rgba(0,0,0,.35)}
)";

std::string number(double value) {
    return fmt::format("{:g}", std::round(value * 1000) / 1000);
}

std::string css(const Color& color, ColorScheme scheme) {
    const Rgba value = color.resolve(scheme);
    const auto channel = [](double component) {
        return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    return fmt::format("rgba({},{},{},{})", channel(value.red), channel(value.green), channel(value.blue),
                       number(std::clamp(value.alpha, 0.0, 1.0)));
}

std::string cornerRadius(const Shape& shape) {
    switch (shape.kind()) {
        case ShapeKind::rectangle:
            return "0";
        case ShapeKind::roundedRectangle:
            return number(shape.cornerRadius()) + "px";
        case ShapeKind::capsule:
            return "9999px";
        case ShapeKind::circle:
            return "50%";
    }
    return "0";
}

std::string justify(HorizontalAlignment alignment) {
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

std::string justify(VerticalAlignment alignment) {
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

// Where a view sits: its parent's main axis decides how taking all the offered
// room along either axis is written.
enum class Parent { column, row, layered };

struct Expansion {
    bool horizontal = false;
    bool vertical = false;
};

// One HTML element under construction.
struct Element {
    std::string tag = "div";
    std::string classes;
    std::string style;
    std::string attributes;
    std::string body;

    void addClass(std::string_view name) { classes += (classes.empty() ? "" : " ") + std::string(name); }
    void attribute(std::string_view name, std::string_view value) {
        attributes += fmt::format(R"( {}="{}")", name, escapeHtml(value));
    }
    std::string html() const {
        std::string opening = "<" + tag;
        if (!classes.empty()) opening += R"( class=")" + classes + R"(")";
        if (!style.empty()) opening += R"( style=")" + escapeHtml(style) + R"(")";
        opening += attributes + ">";
        if (tag == "input") return opening;
        return opening + body + "</" + tag + ">";
    }
};

class Writer {
public:
    explicit Writer(const FontRegistry& fonts) : fonts_(fonts) {}

    std::string view(const Node& node, Parent parent) {
        Element element = content(node);
        Expansion expansion = expansionOf(node);
        for (const auto& modifier : node.modifiers) element = apply(modifier, std::move(element), node, expansion);
        place(element, parent, expansion, node);
        return element.html();
    }

    std::string fontFaces() const {
        std::string faces;
        for (const auto& face : usedFaces_) {
            // A face name stands unquoted by HTML inside the style sheet, so only plain names are embedded.
            if (!std::ranges::all_of(face, [](char letter) {
                    return std::isalnum(static_cast<unsigned char>(letter)) || letter == '-' || letter == '_';
                }))
                continue;
            const auto file = fonts_.fileOf(face);
            if (!file) continue;
            std::ifstream input(*file, std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input),
                                                  std::istreambuf_iterator<char>()};
            faces +=
                fmt::format("@font-face{{font-family:\"{}\";src:url(data:font/ttf;base64,{}) format(\"truetype\")}}\n",
                            face, encodeBase64(bytes));
        }
        return faces;
    }

    std::string presentations() const { return presented_; }

private:
    static Expansion expansionOf(const Node& node) {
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
                    Expansion inner = expansionOf(child);
                    for (const auto& modifier : child.modifiers) track(modifier, inner);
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

    static void track(const Modifier& modifier, Expansion& expansion) {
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

    static void place(Element& element, Parent parent, const Expansion& expansion, const Node& node) {
        if (node.kind == NodeKind::spacer) {
            element.style += fmt::format("flex:1 1 0;min-{}:{}px;", parent == Parent::row ? "width" : "height",
                                         number(node.minLength));
            return;
        }
        if (node.kind == NodeKind::divider) {
            element.style += parent == Parent::row ? "width:1px;align-self:stretch;" : "height:1px;align-self:stretch;";
            return;
        }
        switch (parent) {
            case Parent::column:
                if (expansion.horizontal) element.style += "align-self:stretch;";
                if (expansion.vertical) element.style += "flex:1 1 0;min-height:0;";
                break;
            case Parent::row:
                if (expansion.horizontal) element.style += "flex:1 1 0;min-width:0;";
                if (expansion.vertical) element.style += "align-self:stretch;";
                break;
            case Parent::layered:
                if (expansion.horizontal) element.style += "justify-self:stretch;";
                if (expansion.vertical) element.style += "align-self:stretch;";
                break;
        }
    }

    Element wrap(Element inner, const Expansion& expansion) {
        place(inner, Parent::column, expansion, Node{});
        Element wrapper;
        wrapper.addClass("tw-w");
        wrapper.body = inner.html();
        return wrapper;
    }

    Element apply(const Modifier& modifier, Element element, const Node& node, Expansion& expansion) {
        const ColorScheme scheme = node.environment.colorScheme;
        if (const auto* padding = std::get_if<Padding>(&modifier)) {
            Element wrapper = wrap(std::move(element), expansion);
            wrapper.style += fmt::format("padding:{}px {}px {}px {}px;", number(padding->insets.top),
                                         number(padding->insets.trailing), number(padding->insets.bottom),
                                         number(padding->insets.leading));
            return wrapper;
        }
        if (const auto* frame = std::get_if<Frame>(&modifier)) {
            Element wrapper = wrap(std::move(element), expansion);
            track(modifier, expansion);
            const auto bound = [&](std::string_view property, const std::optional<double>& length) {
                if (length && *length != infinity) wrapper.style += fmt::format("{}:{}px;", property, number(*length));
            };
            bound("width", frame->width);
            bound("height", frame->height);
            bound("min-width", frame->minWidth);
            bound("max-width", frame->maxWidth);
            bound("min-height", frame->minHeight);
            bound("max-height", frame->maxHeight);
            if (frame->width) wrapper.style += "flex-shrink:0;";
            wrapper.style += fmt::format("align-items:{};justify-content:{};", justify(frame->alignment.horizontal),
                                         justify(frame->alignment.vertical));
            return wrapper;
        }
        if (const auto* background = std::get_if<Background>(&modifier))
            return layer(*background, std::move(element), expansion, scheme, true);
        if (const auto* overlay = std::get_if<Overlay>(&modifier))
            return layer(*overlay, std::move(element), expansion, scheme, false);
        if (const auto* clip = std::get_if<ClipShape>(&modifier)) {
            Element wrapper = wrap(std::move(element), expansion);
            wrapper.style += "overflow:hidden;border-radius:" + cornerRadius(clip->shape) + ";";
            return wrapper;
        }
        if (const auto* shadow = std::get_if<Shadow>(&modifier)) {
            Element wrapper = wrap(std::move(element), expansion);
            wrapper.style += fmt::format("filter:drop-shadow({}px {}px {}px {});", number(shadow->x), number(shadow->y),
                                         number(shadow->radius / 2), css(shadow->color, scheme));
            return wrapper;
        }
        if (const auto* opacity = std::get_if<Opacity>(&modifier)) {
            Element wrapper = wrap(std::move(element), expansion);
            wrapper.style += "opacity:" + number(opacity->value) + ";";
            return wrapper;
        }
        if (const auto* offset = std::get_if<Offset>(&modifier))
            return transformed(std::move(element), expansion,
                               fmt::format("translate({}px,{}px)", number(offset->x), number(offset->y)));
        if (const auto* rotation = std::get_if<Rotation>(&modifier))
            return transformed(std::move(element), expansion, fmt::format("rotate({}deg)", number(rotation->degrees)));
        if (const auto* scale = std::get_if<Scale>(&modifier))
            return transformed(std::move(element), expansion,
                               fmt::format("scale({},{})", number(scale->x), number(scale->y)));
        if (std::holds_alternative<FixedSize>(modifier)) track(modifier, expansion);
        if (const auto* help = std::get_if<Help>(&modifier)) element.attribute("title", help->text);
        if (const auto* identifier = std::get_if<Identifier>(&modifier)) element.attribute("id", identifier->value);
        if (const auto* label = std::get_if<AccessibilityLabel>(&modifier))
            element.attribute("aria-label", label->text);
        if (const auto* value = std::get_if<AccessibilityValue>(&modifier))
            element.attribute("aria-description", value->text);
        if (const auto* hint = std::get_if<AccessibilityHint>(&modifier))
            element.attribute("aria-roledescription", hint->text);
        if (const auto* hidden = std::get_if<AccessibilityHidden>(&modifier); hidden && hidden->hidden)
            element.attribute("aria-hidden", "true");
        if (const auto* accessibility = std::get_if<AccessibilityElement>(&modifier)) {
            if (accessibility->children == AccessibilityChildBehavior::ignore)
                element.attribute("aria-hidden", "true");
            else if (element.attributes.find(" role=") == std::string::npos)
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
        if (const auto* shortcut = std::get_if<KeyboardShortcut>(&modifier)) {
            std::string keys = std::string(shortcut->control ? "Control+" : "") + (shortcut->option ? "Alt+" : "") +
                               (shortcut->shift ? "Shift+" : "") + (shortcut->command ? "Meta+" : "") + shortcut->key;
            element.attribute("aria-keyshortcuts", keys);
        }
        if (const auto* selection = std::get_if<TextSelection>(&modifier))
            element.style += selection->enabled ? "user-select:text;" : "user-select:none;";
        if (const auto* sheet = std::get_if<Sheet>(&modifier); sheet && sheet->node) presentSheet(*sheet->node);
        if (const auto* alert = std::get_if<Alert>(&modifier); alert && alert->node) presentAlert(*alert->node);
        return element;
    }

    Element transformed(Element element, const Expansion& expansion, const std::string& transform) {
        Element wrapper = wrap(std::move(element), expansion);
        wrapper.style += "transform:" + transform + ";";
        return wrapper;
    }

    Element layer(const Layer& layer, Element element, const Expansion& expansion, ColorScheme scheme, bool behind) {
        element.addClass("tw-content");
        Element wrapper = wrap(std::move(element), expansion);
        Element drawn;
        drawn.addClass("tw-layer");
        drawn.style = fmt::format("align-items:{};justify-content:{};", justify(layer.alignment.horizontal),
                                  justify(layer.alignment.vertical));
        if (!behind) drawn.style += "z-index:2;";
        if (layer.material) {
            const bool dark = scheme == ColorScheme::dark;
            const double alpha = *layer.material == Material::ultraThin ? 0.35
                                 : *layer.material == Material::thin    ? 0.55
                                                                        : 0.72;
            drawn.style += fmt::format("background:rgba({0},{0},{0},{1});backdrop-filter:blur(20px);", dark ? 40 : 246,
                                       number(alpha));
        }
        if (layer.node) drawn.body = view(*layer.node, Parent::layered);
        wrapper.body = behind ? drawn.html() + wrapper.body : wrapper.body + drawn.html();
        return wrapper;
    }

    void textStyle(Element& element, const Node& node) {
        const EnvironmentValues& environment = node.environment;
        const Font font = environment.font.value_or(Font::system(13));
        if (font.isCustom()) {
            usedFaces_.insert(font.faceName);
            const bool mono = font.faceName.starts_with("RobotoMono");
            const bool serif = font.faceName.starts_with("Merriweather");
            element.style += fmt::format("font-family:\"{}\",{};font-weight:normal;", font.faceName,
                                         mono    ? "monospace"
                                         : serif ? "serif"
                                                 : "sans-serif");
        } else {
            element.style += fmt::format("font-family:{};font-weight:{};",
                                         font.design == FontDesign::monospaced ? "monospace" : "system-ui,sans-serif",
                                         cssWeight(font.weight));
        }
        element.style +=
            fmt::format("font-size:{}px;color:{};", number(font.size),
                        css(environment.foregroundColor.value_or(Color::primary()), environment.colorScheme));
        if (environment.tracking != 0) element.style += "letter-spacing:" + number(environment.tracking) + "px;";
        if (environment.monospacedDigit) element.style += "font-variant-numeric:tabular-nums;";
        static constexpr std::string_view alignments[] = {"left", "center", "right"};
        element.style +=
            fmt::format("text-align:{};", alignments[static_cast<int>(environment.multilineTextAlignment)]);
    }

    void identify(Element& element, const Node& node) {
        element.attribute("data-node", node.path);
        if (!node.environment.isEnabled) element.attribute("aria-disabled", "true");
    }

    std::string children(const Node& node, Parent parent) {
        std::string html;
        for (const auto& child : node.children) html += view(child, parent);
        return html;
    }

    Element content(const Node& node) {
        Element element;
        const ColorScheme scheme = node.environment.colorScheme;
        switch (node.kind) {
            case NodeKind::empty:
                break;
            case NodeKind::vstack:
                element.addClass("tw-v");
                element.style =
                    fmt::format("gap:{}px;align-items:{};", number(node.spacing), justify(node.horizontalAlignment));
                element.body = children(node, Parent::column);
                break;
            case NodeKind::hstack:
                element.addClass("tw-h");
                element.style =
                    fmt::format("gap:{}px;align-items:{};", number(node.spacing), justify(node.verticalAlignment));
                element.body = children(node, Parent::row);
                break;
            case NodeKind::zstack:
                element.addClass("tw-z");
                element.style = fmt::format("place-items:{} {};", justify(node.verticalAlignment),
                                            justify(node.horizontalAlignment));
                element.body = children(node, Parent::layered);
                break;
            case NodeKind::spacer:
                break;
            case NodeKind::divider:
                element.attribute("role", "separator");
                element.style = "background:" + css(Color::primary().opacity(0.12), scheme) + ";";
                break;
            case NodeKind::text:
                element.tag = "span";
                element.addClass("tw-text");
                textStyle(element, node);
                if (const auto limit = node.environment.lineLimit) {
                    element.style += *limit == 1
                                         ? "white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:100%;"
                                         : fmt::format(
                                               "display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:{};"
                                               "overflow:hidden;",
                                               *limit);
                }
                element.body = escapeHtml(node.text);
                break;
            case NodeKind::label:
                element.tag = "span";
                element.addClass("tw-label");
                textStyle(element, node);
                element.body = symbolImageSvg(node.systemImage) + "<span>" + escapeHtml(node.text) + "</span>";
                break;
            case NodeKind::image:
                element.tag = "span";
                element.addClass("tw-label");
                textStyle(element, node);
                element.attribute("role", "img");
                element.attribute("aria-label", node.systemImage);
                element.body = symbolImageSvg(node.systemImage);
                break;
            case NodeKind::shape:
                element = shape(node);
                break;
            case NodeKind::button:
                element.tag = "button";
                element.addClass("tw-button");
                element.attribute("type", "button");
                identify(element, node);
                if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
                element.body = children(node, Parent::column);
                break;
            case NodeKind::toggle: {
                element.tag = "label";
                element.addClass("tw-toggle");
                element.style = fmt::format("--tw-tint:{};--tw-off:{};",
                                            css(node.environment.tint.value_or(Color::rgb(0.2, 0.47, 0.96)), scheme),
                                            css(Color::primary().opacity(0.15), scheme));
                Element input;
                input.tag = "input";
                input.attribute("type", "checkbox");
                input.attribute("role", "switch");
                identify(input, node);
                if (node.control.isOn && node.control.isOn->get()) input.attribute("checked", "checked");
                if (!node.environment.isEnabled) input.attribute("disabled", "disabled");
                element.body = children(node, Parent::row) + input.html();
                break;
            }
            case NodeKind::textField: {
                element.tag = "input";
                element.addClass("tw-field");
                textStyle(element, node);
                element.attribute("type", "text");
                identify(element, node);
                element.attribute("placeholder", node.text);
                element.attribute("aria-label", node.text);
                if (node.control.text) element.attribute("value", node.control.text->get());
                if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
                break;
            }
            case NodeKind::stepper: {
                element.addClass("tw-h");
                element.style = "gap:8px;align-items:center;";
                Element group;
                group.addClass("tw-h");
                group.attribute("role", "group");
                identify(group, node);
                const std::string disabled = node.environment.isEnabled ? "" : " disabled";
                group.body =
                    fmt::format(R"(<button type="button" aria-label="Decrement" data-step="down"{0}>&#8722;</button>)"
                                R"(<button type="button" aria-label="Increment" data-step="up"{0}>+</button>)",
                                disabled);
                element.body = children(node, Parent::row) + group.html();
                break;
            }
            case NodeKind::picker: {
                element.tag = "select";
                textStyle(element, node);
                identify(element, node);
                element.attribute("aria-label", node.text);
                if (!node.environment.isEnabled) element.attribute("disabled", "disabled");
                for (std::size_t index = 0; index < node.control.options.size(); ++index)
                    element.body +=
                        fmt::format(R"(<option value="{}"{}>{}</option>)", index,
                                    static_cast<int>(index) == node.control.selectedIndex ? " selected" : "",
                                    escapeHtml(node.control.options[index]));
                break;
            }
            case NodeKind::scrollView:
                element.addClass(node.scrollAxes.front() == Axis::horizontal ? "tw-scroll tw-h" : "tw-scroll tw-v");
                if (!node.showsIndicators) element.addClass("tw-hidden-bars");
                element.body =
                    children(node, node.scrollAxes.front() == Axis::horizontal ? Parent::row : Parent::column);
                break;
            case NodeKind::grid: {
                std::size_t columns = 1;
                for (const auto& row : node.children) columns = std::max(columns, row.children.size());
                element.addClass("tw-grid");
                element.style = fmt::format(
                    "grid-template-columns:repeat({},auto);column-gap:{}px;row-gap:{}px;justify-items:{};", columns,
                    number(node.spacing), number(node.verticalSpacing), justify(node.horizontalAlignment));
                element.body = children(node, Parent::layered);
                break;
            }
            case NodeKind::gridRow:
                element.addClass("tw-row");
                element.body = children(node, Parent::layered);
                break;
            case NodeKind::lazyVGrid: {
                std::string columns;
                for (const auto& column : node.columns) {
                    if (column.kind == GridColumn::Kind::fixed)
                        columns += number(column.minimum) + "px ";
                    else if (column.kind == GridColumn::Kind::adaptive)
                        columns += fmt::format("repeat(auto-fill,minmax({}px,1fr)) ", number(column.minimum));
                    else
                        columns += fmt::format("minmax({}px,1fr) ", number(column.minimum));
                }
                element.addClass("tw-grid");
                element.style = fmt::format("grid-template-columns:{};gap:{}px;justify-items:{};", columns,
                                            number(node.spacing), justify(node.horizontalAlignment));
                element.body = children(node, Parent::layered);
                break;
            }
            case NodeKind::form:
                element.addClass("tw-v");
                element.style = "gap:18px;padding:20px;align-items:stretch;";
                element.body = children(node, Parent::column);
                break;
            case NodeKind::section: {
                element.addClass("tw-v");
                element.style = "align-items:stretch;";
                Element rows;
                rows.addClass("tw-v");
                rows.style =
                    fmt::format("gap:10px;padding:10px 12px;border-radius:8px;align-items:stretch;background:{};",
                                css(Color::primary().opacity(0.04), scheme));
                rows.body = children(node, Parent::column);
                element.body =
                    (node.text.empty() ? "" : R"(<h3 class="tw-section-header">)" + escapeHtml(node.text) + "</h3>") +
                    rows.html();
                break;
            }
            case NodeKind::disclosureGroup: {
                element.tag = "details";
                element.addClass("tw-disclosure");
                if (node.control.isOn && node.control.isOn->get()) element.attribute("open", "open");
                Element summary;
                summary.tag = "summary";
                identify(summary, node);
                if (!node.children.empty()) summary.body = view(node.children.front(), Parent::row);
                element.body = summary.html();
                for (std::size_t index = 1; index < node.children.size(); ++index)
                    element.body += view(node.children[index], Parent::column);
                break;
            }
            case NodeKind::progressView:
                element.tag = "progress";
                element.style =
                    "accent-color:" + css(node.environment.tint.value_or(Color::rgb(0.2, 0.47, 0.96)), scheme) +
                    ";width:100%;";
                if (node.control.fraction) {
                    element.attribute("max", "1");
                    element.attribute("value", number(*node.control.fraction));
                }
                break;
            case NodeKind::alert:
                element = alertBox(node);
                break;
        }
        return element;
    }

    Element shape(const Node& node) {
        Element element;
        const ShapePaint& paint = *node.paint;
        const ColorScheme scheme = node.environment.colorScheme;
        const Shape& outline = paint.shape;
        const double inset = outline.insetAmount();
        if (outline.trimFrom() > 0 || outline.trimTo() < 1) {
            // A trimmed outline needs a path: drawn from the top clockwise, as a stroke.
            const double lineWidth = paint.stroke ? paint.strokeStyle.lineWidth : 0;
            const std::string colour = css(paint.stroke ? *paint.stroke : paint.fill.value_or(Color::clear()), scheme);
            const double length = std::max(0.0, (outline.trimTo() - outline.trimFrom()) * 100);
            element.tag = "svg";
            element.style = "overflow:visible;width:100%;height:100%;";
            element.body = fmt::format(
                R"svg(<circle cx="50%" cy="50%" style="r:calc(50% - {}px)" fill="none" stroke="{}" stroke-width="{}" )svg"
                R"svg(stroke-linecap="{}" pathLength="100" stroke-dasharray="{} 100" stroke-dashoffset="{}"/>)svg",
                number(inset), colour, number(lineWidth),
                paint.strokeStyle.lineCap == LineCap::round ? "round" : "butt", number(length),
                number(-outline.trimFrom() * 100));
            return element;
        }
        element.style = "border-radius:" + cornerRadius(outline) + ";";
        if (outline.kind() == ShapeKind::circle)
            element.style += "aspect-ratio:1;max-width:100%;max-height:100%;margin:auto;";
        if (inset > 0) element.style += fmt::format("margin:{}px;", number(inset));
        if (paint.fill) element.style += "background:" + css(*paint.fill, scheme) + ";";
        if (paint.stroke)
            element.style +=
                fmt::format("outline:{0}px solid {1};outline-offset:-{2}px;", number(paint.strokeStyle.lineWidth),
                            css(*paint.stroke, scheme), number(paint.strokeStyle.lineWidth / 2));
        return element;
    }

    Element alertBox(const Node& node) {
        Element element;
        element.addClass("tw-alert");
        element.attribute("role", "alertdialog");
        element.attribute("aria-label", node.text);
        element.style =
            "background:" +
            css(Color::dynamic(
                    "alertBackground",
                    [](ColorScheme scheme) {
                        return scheme == ColorScheme::dark ? Rgba{0.2, 0.2, 0.2, 1} : Rgba{0.97, 0.97, 0.97, 1};
                    }),
                node.environment.colorScheme) +
            ";";
        Node title;
        title.kind = NodeKind::text;
        title.text = node.text;
        title.environment = node.environment;
        title.environment.font = Font::system(13, FontWeight::bold);
        element.body = view(title, Parent::column) + children(node, Parent::column);
        return element;
    }

    void presentSheet(const Node& sheet) {
        presented_ += R"(<div class="tw-modal"><div class="tw-sheet" role="dialog" aria-modal="true">)" +
                      view(sheet, Parent::column) + "</div></div>";
    }

    void presentAlert(const Node& alert) {
        presented_ += R"(<div class="tw-modal">)" + view(alert, Parent::column) + "</div>";
    }

    const FontRegistry& fonts_;
    std::set<std::string> usedFaces_;
    std::string presented_;
};

}  // namespace

std::string HtmlPage::render(const Node& root, const Options& options) {
    static const FontRegistry none;
    Writer writer(options.fonts ? *options.fonts : none);
    const std::string body = writer.view(root, Parent::column);
    const ColorScheme scheme = root.environment.colorScheme;
    const std::string windowBackground =
        css(Color::dynamic(
                "windowBackgroundColor",
                [](ColorScheme drawn) {
                    return drawn == ColorScheme::dark ? Rgba{0.118, 0.118, 0.118, 1} : Rgba{0.925, 0.925, 0.925, 1};
                }),
            scheme);
    return fmt::format(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="color-scheme" content="{}"><title>{}</title>
<style>{}{}body{{background:{}}}</style></head>
<body><main class="tw-root">{}</main>{}</body></html>
)",
                       scheme == ColorScheme::dark ? "dark" : "light", escapeHtml(options.title), writer.fontFaces(),
                       baseStyles, windowBackground, body, writer.presentations());
}

}  // namespace tidewell::platform::ui
