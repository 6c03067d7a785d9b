#pragma once

#include "platform/ui/View.h"

#include <string>
#include <vector>

namespace tidewell::platform::ui {

// One view per element, each identified by its element's key, so state and
// lifecycle follow the element rather than its position.
template <class Range, class KeyOf, class Make>
std::vector<View> ForEach(const Range& elements, KeyOf keyOf, Make make) {
    std::vector<View> views;
    for (const auto& element : elements) views.push_back(View(make(element)).id(std::string(keyOf(element))));
    return views;
}

}  // namespace tidewell::platform::ui
