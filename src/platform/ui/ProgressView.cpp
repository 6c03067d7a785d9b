#include "platform/ui/ProgressView.h"

#include "platform/ui/PrimitiveContent.h"

#include <algorithm>

namespace tidewell::platform::ui {

ProgressView::ProgressView() : View(PrimitiveContent::view(NodeKind::progressView)) {}

ProgressView::ProgressView(double value, double total)
    : View(PrimitiveContent::view(NodeKind::progressView, [&](Node& node) {
          node.control.fraction = total > 0 ? std::clamp(value / total, 0.0, 1.0) : 0.0;
      })) {}

}  // namespace tidewell::platform::ui
