#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tidewell {

// One tab of the bar: its label in the tab style on the selected capsule or
// none, a plain button that selects it, as wide as the bar allows.
platform::ui::View tidewellTabItem(platform::ui::View label, bool isSelected, std::function<void()> select);
// The primary capsule holding the items.
platform::ui::View tidewellTabBarBody(std::vector<platform::ui::View> items);

// The capsule segmented control: one equal-width button per tab, the selected
// one drawn on a capsule of its own. `key` gives a tab's stable identity, so
// an item keeps its state across renders while its tab stays.
template <std::equality_comparable Tab>
struct TidewellTabBar {
    std::vector<Tab> tabs;
    platform::ui::Binding<Tab> selectedTab;
    std::function<platform::ui::View(const Tab& tab, bool isSelected)> label;
    std::function<std::string(const Tab& tab)> key;

    platform::ui::View body() const {
        const Tab selected = selectedTab.get();
        std::vector<platform::ui::View> items;
        for (const Tab& tab : tabs) {
            const bool isSelected = tab == selected;
            // Clicking the selected tab writes its value again.
            items.push_back(tidewellTabItem(label(tab, isSelected), isSelected, [binding = selectedTab, tab] {
                                binding.set(tab);
                            }).id(key(tab)));
        }
        return tidewellTabBarBody(std::move(items));
    }
};

}  // namespace tidewell
