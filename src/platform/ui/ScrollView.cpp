/*
 * Builds scroll views as primitive ScrollView nodes that wrap their content as the only child.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

// A plain scroll view has no floating bar, so its bar height is 0.
ScrollView::ScrollView(View content, Axis axis, bool showsIndicators)
    : ScrollView(std::move(content), axis, showsIndicators, 0) {}

ScrollView::ScrollView(View content, Axis axis, bool showsIndicators, double floatingBarHeight)
    : View(PrimitiveContent::view(kind::ScrollView{axis, showsIndicators, floatingBarHeight}, {std::move(content)})) {}

// Always vertical with indicators shown; only the bar height is chosen.
ScrollView ScrollView::underFloatingBar(View content, double barHeight) {
    return {std::move(content), Axis::vertical, true, barHeight};
}

}  // namespace tidewell::platform::ui
