/*
 * Answers questions about a built node tree: what kind of content a node holds, which nodes its
 * modifiers attached, and where a matching node lies. The searches walk each node's children first
 * and then its attachments, in pre-order, so the nodes drawn for backgrounds, overlays, sheets and
 * alerts are searched too. linkParents sets the parent pointers that upward walks such as
 * enclosing rely on.
 */
#include "platform/ui/Node.h"

namespace tidewell::platform::ui {

bool Node::isInteractive() const {
    return std::visit(
        [](const auto& kind) {
            // The requires expression only asks whether the content's current type declares a
            // member named isInteractive; that member's value is never read.
            return requires {
                std::decay_t<decltype(kind)>::isInteractive;
            };
        },
        content);
}

std::vector<const Node*> Node::attachedNodes() const {
    std::vector<const Node*> nodes;
    for (const auto& attachment : attachments) nodes.push_back(attachment.node.get());
    return nodes;
}

std::vector<const Node*> Node::presentations() const {
    std::vector<const Node*> nodes;
    for (const auto& attachment : attachments) {
        // attachment.modifier is an index into modifiers, so backgrounds and overlays are left out
        // here and only sheets and alerts are kept.
        const Modifier& modifier = modifiers[attachment.modifier];
        if (std::holds_alternative<Sheet>(modifier) || std::holds_alternative<Alert>(modifier))
            nodes.push_back(attachment.node.get());
    }
    return nodes;
}

const Node* Node::find(const std::function<bool(const Node&)>& matches) const {
    if (matches(*this)) return this;
    for (const auto& child : children)
        if (const auto* found = child.find(matches)) return found;
    for (const auto& attachment : attachments)
        if (const auto* found = attachment.node->find(matches)) return found;
    return nullptr;
}

std::vector<const Node*> Node::findAll(const std::function<bool(const Node&)>& matches) const {
    std::vector<const Node*> found;
    // A std::function lets the lambda call itself; each node is added before its descendants.
    const std::function<void(const Node&)> visit = [&](const Node& node) {
        if (matches(node)) found.push_back(&node);
        for (const auto& child : node.children) visit(child);
        for (const auto& attachment : node.attachments) visit(*attachment.node);
    };
    visit(*this);
    return found;
}

const Node* Node::findText(std::string_view wanted) const {
    return find([&](const Node& node) {
        if (const auto* text = node.as<kind::Text>()) return text->text == wanted;
        if (const auto* label = node.as<kind::Label>()) return label->title == wanted;
        return false;
    });
}

const Node* Node::findAccessibilityLabel(std::string_view label) const {
    return find([&](const Node& node) {
        const auto* modifier = node.modifier<AccessibilityLabel>();
        return modifier && modifier->text == label;
    });
}

const Node* Node::findIdentifier(std::string_view identifier) const {
    return find([&](const Node& node) { return node.accessibilityIdentifier() == identifier; });
}

std::string Node::accessibilityLabel() const {
    // An explicit label modifier takes precedence over the text or label title.
    if (const auto* label = modifier<AccessibilityLabel>()) return label->text;
    if (const auto* text = as<kind::Text>()) return text->text;
    if (const auto* label = as<kind::Label>()) return label->title;
    return {};
}

std::string Node::accessibilityIdentifier() const {
    const auto* identifier = modifier<Identifier>();
    return identifier ? identifier->value : std::string();
}

void Node::linkParents() {
    // Parent pointers hold addresses of elements in children, so they go stale if those vectors
    // are later resized or moved; run this only once the tree is final.
    for (auto& child : children) {
        child.parent = this;
        child.linkParents();
    }
    for (auto& attachment : attachments) {
        attachment.node->parent = this;
        attachment.node->linkParents();
    }
}

}  // namespace tidewell::platform::ui
