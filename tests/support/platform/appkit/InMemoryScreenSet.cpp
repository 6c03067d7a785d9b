/*
 * Hands out panels that the screen set keeps only weakly, and detaches screens by key.
 */
#include "support/platform/appkit/InMemoryScreenSet.h"

#include <algorithm>

namespace tidewell::platform {

std::shared_ptr<Panel> InMemoryScreenSet::makePanel(const Screen& screen, const PanelConfiguration& configuration) {
    auto panel = std::make_shared<InMemoryPanel>(screen.frame, configuration);
    // Stored weakly, so once every caller drops a panel it disappears from panels().
    panels_.push_back(panel);
    return panel;
}

void InMemoryScreenSet::unplug(std::string_view key) {
    // Removes every screen whose screenKey equals key; an unknown key removes nothing.
    std::erase_if(screens_, [key](const Screen& screen) { return screenKey(screen) == key; });
}

std::vector<std::shared_ptr<InMemoryPanel>> InMemoryScreenSet::panels() const {
    std::vector<std::shared_ptr<InMemoryPanel>> alive;
    for (const auto& weakPanel : panels_)
        if (auto panel = weakPanel.lock()) alive.push_back(std::move(panel));
    return alive;
}

}  // namespace tidewell::platform
