/*
 * Makes progress views whose node holds completion as a fraction.
 */
#include "platform/ui/ProgressView.h"

#include "platform/ui/PrimitiveContent.h"

#include <algorithm>
#include <cmath>

namespace tidewell::platform::ui {

ProgressView::ProgressView() : View(PrimitiveContent::view(kind::ProgressView{})) {}

// 3 of 4 gives 0.75, and 5 of 4 clamps to 1; a total not above zero, or a NaN value, gives 0.
ProgressView::ProgressView(double value, double total)
    : View(PrimitiveContent::view(
          kind::ProgressView{total > 0 && !std::isnan(value) ? std::clamp(value / total, 0.0, 1.0) : 0.0})) {}

}  // namespace tidewell::platform::ui
