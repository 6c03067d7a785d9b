#include "platform/ui/Node.h"

namespace tidewell::platform::ui {

bool Node::isInteractive() const {
    switch (kind) {
        case NodeKind::button:
        case NodeKind::toggle:
        case NodeKind::textField:
        case NodeKind::stepper:
        case NodeKind::picker:
        case NodeKind::disclosureGroup:
            return true;
        default:
            return false;
    }
}

std::vector<const Node*> Node::attachedNodes() const {
    std::vector<const Node*> nodes;
    for (const auto& modifier : modifiers) {
        std::visit(
            [&](const auto& value) {
                if constexpr (requires { value.node; })
                    if (value.node) nodes.push_back(value.node.get());
            },
            modifier);
    }
    return nodes;
}

std::vector<const Node*> Node::presentations() const {
    std::vector<const Node*> nodes;
    for (const auto& modifier : modifiers) {
        if (const auto* sheet = std::get_if<Sheet>(&modifier); sheet && sheet->node) nodes.push_back(sheet->node.get());
        if (const auto* alert = std::get_if<Alert>(&modifier); alert && alert->node) nodes.push_back(alert->node.get());
    }
    return nodes;
}

const Node* Node::find(const std::function<bool(const Node&)>& matches) const {
    if (matches(*this)) return this;
    for (const auto& child : children)
        if (const auto* found = child.find(matches)) return found;
    for (const auto* attached : attachedNodes())
        if (const auto* found = attached->find(matches)) return found;
    return nullptr;
}

std::vector<const Node*> Node::findAll(const std::function<bool(const Node&)>& matches) const {
    std::vector<const Node*> found;
    const std::function<void(const Node&)> visit = [&](const Node& node) {
        if (matches(node)) found.push_back(&node);
        for (const auto& child : node.children) visit(child);
        for (const auto* attached : node.attachedNodes()) visit(*attached);
    };
    visit(*this);
    return found;
}

const Node* Node::findText(std::string_view wanted) const {
    return find([&](const Node& node) {
        return (node.kind == NodeKind::text || node.kind == NodeKind::label) && node.text == wanted;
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

const Node* Node::enclosing(NodeKind wanted) const {
    for (const Node* node = this; node; node = node->parent)
        if (node->kind == wanted) return node;
    return nullptr;
}

std::string Node::accessibilityLabel() const {
    if (const auto* label = modifier<AccessibilityLabel>()) return label->text;
    return text;
}

std::string Node::accessibilityIdentifier() const {
    const auto* identifier = modifier<Identifier>();
    return identifier ? identifier->value : std::string();
}

void Node::linkParents() {
    for (auto& child : children) {
        child.parent = this;
        child.linkParents();
    }
    for (auto& modifier : modifiers) {
        std::visit(
            [&](auto& value) {
                if constexpr (requires { value.node; })
                    if (value.node) {
                        value.node->parent = this;
                        value.node->linkParents();
                    }
            },
            modifier);
    }
}

}  // namespace tidewell::platform::ui
