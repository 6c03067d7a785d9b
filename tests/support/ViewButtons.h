#pragma once

#include "platform/ui/Node.h"

#include <string_view>

namespace tidewell::testing {

// The button whose label shows `text`, or whose accessibility label or
// tooltip is `text`: how a person, or a screen reader, names it.
inline const platform::ui::Node* findButton(const platform::ui::Node& tree, std::string_view text) {
    const auto* node = tree.findText(text);
    if (!node) node = tree.findAccessibilityLabel(text);
    if (!node) {
        node = tree.find([&](const platform::ui::Node& candidate) {
            const auto* help = candidate.modifier<platform::ui::Help>();
            return help && help->text == text;
        });
    }
    return node ? node->enclosing<platform::ui::kind::Button>() : nullptr;
}

}  // namespace tidewell::testing
