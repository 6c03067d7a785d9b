#pragma once

#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/KeptBuild.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/NodeKinds.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tidewell::platform::ui {

struct Node;
struct ClockScope;

// A node built for a modifier that draws a view of its own: a background or an
// overlay, or a presented sheet or alert. `modifier` is its index in the node's modifiers.
struct Attachment {
    std::size_t modifier = 0;
    std::shared_ptr<Node> node;
};

// One built node of a view tree. Modifiers are in order, the first applied
// closest to the content; `environment` is what the content sees.
struct Node {
    NodeContent content;
    std::string path;  // stable identity within the tree
    std::vector<Modifier> modifiers;
    EnvironmentValues environment;
    std::vector<Node> children;
    std::vector<Attachment> attachments;
    const Node* parent = nullptr;
    // Once a repeating animation here has started: this node as it was shown
    // before the value it watches changed. The animation cycles from that look to this one.
    std::shared_ptr<const Node> repeatsFrom;
    // Set when the values this node's animations watch are those of the tree
    // shown before: the change that brought this render is not theirs to ease.
    bool animationsSettled = false;
    // Set on the node of a view that keeps its subtree between renders.
    std::shared_ptr<const KeptBuild> kept;
    // Set on the node of a view whose build read the clock.
    std::shared_ptr<const ClockScope> clockScope;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(content);
    }
    template <class Kind>
    const Kind* as() const {
        return std::get_if<Kind>(&content);
    }
    // Whether a person can act on it: a button, toggle, text field, stepper,
    // picker or disclosure group.
    bool isInteractive() const;

    // The first matching node in this subtree, depth first, children before
    // attachments; null when there is none.
    const Node* find(const std::function<bool(const Node&)>& matches) const;
    template <class Kind>
    const Node* find() const {
        return find([](const Node& node) { return node.is<Kind>(); });
    }
    std::vector<const Node*> findAll(const std::function<bool(const Node&)>& matches) const;
    // A text, or a label with that title.
    const Node* findText(std::string_view text) const;
    const Node* findAccessibilityLabel(std::string_view label) const;
    const Node* findIdentifier(std::string_view identifier) const;
    // The nearest node at or above this one of the given kind.
    template <class Kind>
    const Node* enclosing() const {
        for (const Node* node = this; node; node = node->parent)
            if (node->is<Kind>()) return node;
        return nullptr;
    }

    // The modifier of type M applied closest to the content, if any.
    template <class M>
    const M* modifier() const {
        for (const auto& modifier : modifiers)
            if (const auto* match = std::get_if<M>(&modifier)) return match;
        return nullptr;
    }
    template <class M>
    std::vector<const M*> modifiersOf() const {
        std::vector<const M*> matches;
        for (const auto& modifier : modifiers)
            if (const auto* match = std::get_if<M>(&modifier)) matches.push_back(match);
        return matches;
    }
    // The node built for the modifier of type M closest to the content, if any.
    template <class M>
    const Node* attached() const {
        for (const auto& attachment : attachments)
            if (std::holds_alternative<M>(modifiers[attachment.modifier])) return attachment.node.get();
        return nullptr;
    }

    // What assistive technology reads: the label modifier, else the text or title.
    std::string accessibilityLabel() const;
    std::string accessibilityIdentifier() const;

    std::vector<const Node*> attachedNodes() const;
    // The sheets and alerts this node presents now, in modifier order.
    std::vector<const Node*> presentations() const;

    // Gives every node its parent; called once a tree is complete.
    void linkParents();
};

}  // namespace tidewell::platform::ui
