#include "platform/ui/Stack.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

VStack::VStack(std::vector<View> children, HorizontalAlignment alignment, double spacing)
    : View(PrimitiveContent::view(
          NodeKind::vstack,
          [&](Node& node) {
              node.horizontalAlignment = alignment;
              node.spacing = spacing;
          },
          std::move(children))) {}

HStack::HStack(std::vector<View> children, VerticalAlignment alignment, double spacing)
    : View(PrimitiveContent::view(
          NodeKind::hstack,
          [&](Node& node) {
              node.verticalAlignment = alignment;
              node.spacing = spacing;
          },
          std::move(children))) {}

ZStack::ZStack(std::vector<View> children, Alignment alignment)
    : View(PrimitiveContent::view(
          NodeKind::zstack,
          [&](Node& node) {
              node.horizontalAlignment = alignment.horizontal;
              node.verticalAlignment = alignment.vertical;
          },
          std::move(children))) {}

Spacer::Spacer(double minLength)
    : View(PrimitiveContent::view(NodeKind::spacer, [&](Node& node) { node.minLength = minLength; })) {}

Divider::Divider() : View(PrimitiveContent::view(NodeKind::divider)) {}

}  // namespace tidewell::platform::ui
