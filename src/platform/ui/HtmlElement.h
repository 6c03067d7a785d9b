#pragma once

#include "platform/ui/Color.h"

#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// Text made safe to stand in HTML content and in quoted attribute values.
std::string escapeHtml(std::string_view text);

// A length or factor as CSS writes it: at most three decimals, no trailing zeros.
std::string cssNumber(double value);
// The colour as it draws in `scheme`, as CSS rgba().
std::string cssColor(const Color& color, ColorScheme scheme);

// One HTML element under construction; its attribute values and style are
// escaped when written, its body is HTML already.
struct HtmlElement {
    std::string tag = "div";
    std::string classes;
    std::string style;
    std::string attributes;
    std::string body;

    void addClass(std::string_view name);
    void attribute(std::string_view name, std::string_view value);
    bool hasAttribute(std::string_view name) const;
    std::string html() const;
};

}  // namespace tidewell::platform::ui
