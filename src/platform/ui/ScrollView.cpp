#include "platform/ui/ScrollView.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

ScrollView::ScrollView(View content, Axis axis, bool showsIndicators)
    : View(PrimitiveContent::view(NodeKind::scrollView,
                                  [&](Node& node) {
                                      node.scrollAxes = {axis};
                                      node.showsIndicators = showsIndicators;
                                  },
                                  {std::move(content)})) {}

}  // namespace tidewell::platform::ui
