#pragma once

#include "platform/ui/Node.h"

#include <functional>
#include <string_view>

namespace tidewell::testing {

// The button whose label shows `text`, or whose accessibility label or
// tooltip is `text`: how a person, or a screen reader, names it. The same
// words outside any button (a heading named like a tab) do not count.
inline const platform::ui::Node* findButton(const platform::ui::Node& tree, std::string_view text) {
    using platform::ui::Node;
    const std::function<bool(const Node&)> namings[] = {
        [&](const Node& node) {
            if (const auto* shown = node.as<platform::ui::kind::Text>()) return shown->text == text;
            if (const auto* label = node.as<platform::ui::kind::Label>()) return label->title == text;
            return false;
        },
        [&](const Node& node) {
            const auto* label = node.modifier<platform::ui::AccessibilityLabel>();
            return label && label->text == text;
        },
        [&](const Node& node) {
            const auto* help = node.modifier<platform::ui::Help>();
            return help && help->text == text;
        },
    };
    for (const auto& names : namings) {
        const auto* node = tree.find([&](const Node& candidate) {
            return names(candidate) && candidate.enclosing<platform::ui::kind::Button>();
        });
        if (node) return node->enclosing<platform::ui::kind::Button>();
    }
    return nullptr;
}

}  // namespace tidewell::testing
