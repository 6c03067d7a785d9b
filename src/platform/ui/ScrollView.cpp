#include "platform/ui/ScrollView.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

ScrollView::ScrollView(View content, Axis axis, bool showsIndicators)
    : View(PrimitiveContent::view(kind::ScrollView{axis, showsIndicators}, {std::move(content)})) {}

}  // namespace tidewell::platform::ui
