/*
 * Supplies the encoders the page writer uses, which are HTML escaping, compact CSS numbers and
 * rgba colours, plus the methods that fill an HtmlElement and write its tags. Attributes gather as
 * one pre-escaped string, classes as a space-separated list, and the body as ordered parts in
 * which runs of raw HTML merge. writeStart and writeEnd bracket whatever the caller writes for the
 * body between them.
 */
#include "platform/ui/HtmlElement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tidewell::platform::ui {

std::string escapeHtml(std::string_view text) {
    // Most texts and styles hold nothing to escape; a page body escapes thousands of them per render.
    const std::size_t first = text.find_first_of("&<>\"'");
    if (first == std::string_view::npos) return std::string(text);
    std::string escaped(text.substr(0, first));
    // The reserve leaves room for a few entities beyond the input; more of them simply grow the
    // string.
    escaped.reserve(text.size() + 16);
    for (const char character : text.substr(first)) {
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

std::string cssNumber(double value) {
    // Rounding to three decimals comes first, so 12.3456 becomes 12.346 and 2.0004 becomes 2,
    // which then takes the integer branch and prints "2".
    const double rounded = std::round(value * 1000) / 1000;
    // Whole lengths are the common case, and printing an integer is far cheaper than a float.
    if (std::abs(rounded) < 1e6 && rounded == std::trunc(rounded))
        return std::to_string(static_cast<long long>(rounded));
    // Non-whole values print through {:g}, which keeps six significant digits, so 0.5 prints
    // "0.5".
    return fmt::format("{:g}", rounded);
}

std::string cssColor(const Color& color, ColorScheme scheme) {
    const Rgba value = color.resolve(scheme);
    const auto channel = [](double component) {
        // Each channel is clamped to 0..1 before scaling, so 1.2 gives 255 and 0.5 gives 127.5,
        // which rounds to 128.
        return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    return fmt::format("rgba({},{},{},{})", channel(value.red), channel(value.green), channel(value.blue),
                       cssNumber(std::clamp(value.alpha, 0.0, 1.0)));
}

void HtmlElement::addClass(std::string_view name) {
    // The space goes only between names, never before the first.
    if (!classes.empty()) classes += ' ';
    classes += name;
}

void HtmlElement::attribute(std::string_view name, std::string_view value) {
    // The value is escaped now, but the name is written as given.
    attributes += fmt::format(R"( {}="{}")", name, escapeHtml(value));
}

bool HtmlElement::hasAttribute(std::string_view name) const {
    // The leading space keeps "id" from matching inside "data-id", and the escaped values can hold
    // no quote to fake a match.
    return attributes.find(fmt::format(" {}=\"", name)) != std::string::npos;
}

void HtmlElement::append(std::string_view html) {
    if (html.empty()) return;
    // Runs of written HTML stay one part.
    if (!body.empty())
        if (auto* last = std::get_if<std::string>(&body.back())) {
            last->append(html);
            return;
        }
    body.emplace_back(std::string(html));
}

void HtmlElement::writeStart(std::string& out) const {
    out.append("<").append(tag);
    if (!classes.empty()) out.append(R"( class=")").append(classes).append("\"");
    // Style is escaped only here as it is written, so callers set it as plain CSS.
    if (!style.empty()) out.append(R"( style=")").append(escapeHtml(style)).append("\"");
    out.append(attributes).append(">");
}

void HtmlElement::writeEnd(std::string& out) const {
    // Void elements, which here means only input, take no end tag.
    if (!isVoid()) out.append("</").append(tag).append(">");
}

}  // namespace tidewell::platform::ui
