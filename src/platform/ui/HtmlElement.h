#pragma once

#include "platform/ui/Color.h"

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewell::platform::ui {

// Text made safe to stand in HTML content and in quoted attribute values.
std::string escapeHtml(std::string_view text);

// A length or factor as CSS writes it: at most three decimals, no trailing zeros.
std::string cssNumber(double value);
// The colour as it draws in `scheme`, as CSS rgba().
std::string cssColor(const Color& color, ColorScheme scheme);

struct Node;
enum class ParentAxis;
struct HtmlElement;

// A node's view, written where it stands in its element's body.
struct HtmlView {
    const Node* node = nullptr;
    ParentAxis parent;
};
// A node's children from `from` on, written in order.
struct HtmlChildren {
    const Node* node = nullptr;
    ParentAxis parent;
    std::size_t from = 0;
};
// What an element's body holds, in order: HTML already written, views and
// children written when the element is, or an element of its own.
using HtmlPart = std::variant<std::string, HtmlView, HtmlChildren, std::unique_ptr<HtmlElement>>;

// One HTML element under construction; its attribute values and style are
// escaped when written. Its body is written straight into the page's one
// buffer after its start tag, so no element holds a copy of what it contains.
struct HtmlElement {
    std::string tag = "div";
    std::string classes;
    std::string style;
    std::string attributes;
    std::vector<HtmlPart> body;

    void addClass(std::string_view name);
    void attribute(std::string_view name, std::string_view value);
    bool hasAttribute(std::string_view name) const;

    // HTML already written, such as escaped text.
    void append(std::string_view html);
    void appendView(const Node& node, ParentAxis parent) { body.emplace_back(HtmlView{&node, parent}); }
    void appendChildren(const Node& node, ParentAxis parent, std::size_t from = 0) {
        body.emplace_back(HtmlChildren{&node, parent, from});
    }
    void appendElement(HtmlElement element) { body.emplace_back(std::make_unique<HtmlElement>(std::move(element))); }

    bool isVoid() const { return tag == "input"; }
    void writeStart(std::string& out) const;
    void writeEnd(std::string& out) const;
};

}  // namespace tidewell::platform::ui
