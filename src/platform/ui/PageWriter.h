#pragma once

#include "platform/ui/HtmlElement.h"
#include "platform/ui/LayoutRules.h"
#include "platform/ui/Node.h"

#include <set>
#include <string>

namespace tidewell::platform::ui {

// Writes the elements of one page body: each node's content by its kind, then
// its modifiers from the content outwards, then its place in its parent. It
// collects the font faces the body uses and the sheets and alerts presented
// over it.
class PageWriter final {
public:
    // The node's outermost element, which carries the node's path in "data-path".
    std::string view(const Node& node, ParentAxis parent);

    const std::set<std::string>& faces() const { return faces_; }
    const std::string& presentations() const { return presented_; }

private:
    // Content, one function per kind.
    HtmlElement content(const Node& node);
    HtmlElement text(const Node& node);
    HtmlElement label(const Node& node);
    HtmlElement image(const Node& node);
    HtmlElement shape(const Node& node);
    HtmlElement button(const Node& node);
    HtmlElement toggle(const Node& node);
    HtmlElement textField(const Node& node);
    HtmlElement stepper(const Node& node);
    HtmlElement picker(const Node& node);
    HtmlElement scrollView(const Node& node);
    HtmlElement grid(const Node& node);
    HtmlElement lazyVGrid(const Node& node);
    HtmlElement section(const Node& node);
    HtmlElement disclosureGroup(const Node& node);
    HtmlElement progressView(const Node& node);
    HtmlElement alert(const Node& node);

    // Modifiers.
    HtmlElement apply(const Modifier& modifier, HtmlElement element, const Node& node, Expansion& expansion);
    HtmlElement wrap(HtmlElement inner, const Expansion& expansion);
    HtmlElement transformed(HtmlElement element, const Expansion& expansion, const std::string& transform);
    HtmlElement layer(const Layer& layer, HtmlElement element, const Expansion& expansion, ColorScheme scheme,
                      bool behind);
    void present(const Node& presented, bool isSheet);

    std::string children(const Node& node, ParentAxis parent);
    void textStyle(HtmlElement& element, const Node& node);
    // Marks an interactive element with its node's stable id.
    static void identify(HtmlElement& element, const Node& node);

    std::set<std::string> faces_;
    std::string presented_;
};

}  // namespace tidewell::platform::ui
