#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shape.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform::ui {

enum class NodeKind {
    empty,
    vstack,
    hstack,
    zstack,
    spacer,
    divider,
    text,
    label,
    image,
    shape,
    button,
    toggle,
    textField,
    stepper,
    picker,
    scrollView,
    grid,
    gridRow,
    lazyVGrid,
    form,
    section,
    disclosureGroup,
    progressView,
    alert,
};

struct GridColumn {
    enum class Kind { fixed, flexible, adaptive };
    Kind kind = Kind::flexible;
    double minimum = 0;
    double maximum = infinity;
};

// The payload of interactive nodes: what a press, a toggle, an edit or a choice does.
struct Control {
    std::function<void()> action;              // buttons
    bool isPressed = false;                    // buttons: held down right now
    std::optional<Binding<bool>> isOn;         // toggles, disclosure groups (expanded)
    std::optional<Binding<std::string>> text;  // text fields
    std::function<void()> increment;           // steppers
    std::function<void()> decrement;
    std::vector<std::string> options;  // pickers
    int selectedIndex = -1;
    std::function<void(int)> select;
    std::optional<double> fraction;  // determinate progress views, 0...1
};

// One built node of a view tree. Modifiers are in order, the first applied
// closest to the content; `environment` is what the content sees.
struct Node {
    NodeKind kind = NodeKind::zstack;
    std::string path;  // stable identity within the tree
    std::string text;  // text, label title, placeholder, section header, alert title
    std::string systemImage;
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::center;
    VerticalAlignment verticalAlignment = VerticalAlignment::center;
    double spacing = 8;
    double verticalSpacing = 8;
    double minLength = 0;  // spacers
    std::vector<GridColumn> columns;
    std::optional<ShapePaint> paint;
    std::vector<Axis> scrollAxes;
    bool showsIndicators = true;
    Control control;
    std::vector<Modifier> modifiers;
    EnvironmentValues environment;
    std::vector<Node> children;
    const Node* parent = nullptr;

    bool isInteractive() const;

    // The first matching node in this subtree, depth first, children before
    // layers and presentations; null when there is none.
    const Node* find(const std::function<bool(const Node&)>& matches) const;
    std::vector<const Node*> findAll(const std::function<bool(const Node&)>& matches) const;
    const Node* findText(std::string_view text) const;
    const Node* findAccessibilityLabel(std::string_view label) const;
    const Node* findIdentifier(std::string_view identifier) const;
    // The nearest node at or above this one of the given kind.
    const Node* enclosing(NodeKind kind) const;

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

    // What assistive technology reads: the label modifier, else the text.
    std::string accessibilityLabel() const;
    std::string accessibilityIdentifier() const;

    // Layers (backgrounds, overlays) and presented sheets and alerts, in modifier order.
    std::vector<const Node*> attachedNodes() const;
    // The sheets and alerts this node presents now, in modifier order.
    std::vector<const Node*> presentations() const;

    // Gives every node its parent; called once a tree is complete.
    void linkParents();
};

}  // namespace tidewell::platform::ui
