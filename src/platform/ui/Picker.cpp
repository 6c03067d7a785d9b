/*
 * Holds a picker's label, titles and callbacks, and fills its node from them.
 */
#include "platform/ui/Picker.h"

namespace tidewell::platform::ui {

Picker::Content::Content(std::string label, std::vector<std::string> titles, std::function<int()> selectedIndex,
                         std::function<void(int)> select)
    : label_(std::move(label)),
      titles_(std::move(titles)),
      selectedIndex_(std::move(selectedIndex)),
      select_(std::move(select)) {}

// The selection is read again at each build; it is -1 when no option matches.
void Picker::Content::build(TreeBuilder&, Node& node) const {
    node.content = kind::Picker{label_, titles_, selectedIndex_(), select_};
}

}  // namespace tidewell::platform::ui
