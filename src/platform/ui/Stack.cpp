/*
 * Each stack type becomes a primitive node of its own kind, carrying its alignment and spacing and
 * taking its views as children; Spacer and Divider carry no children.
 */
#include "platform/ui/Stack.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

VStack::VStack(std::vector<View> children, HorizontalAlignment alignment, double spacing)
    : View(PrimitiveContent::view(kind::VStack{alignment, spacing}, std::move(children))) {}

HStack::HStack(std::vector<View> children, VerticalAlignment alignment, double spacing)
    : View(PrimitiveContent::view(kind::HStack{alignment, spacing}, std::move(children))) {}

// A ZStack has no spacing, only one alignment applied to all of its layers.
ZStack::ZStack(std::vector<View> children, Alignment alignment)
    : View(PrimitiveContent::view(kind::ZStack{alignment}, std::move(children))) {}

FlowStack::FlowStack(std::vector<View> children, double spacing)
    : View(PrimitiveContent::view(kind::FlowStack{spacing}, std::move(children))) {}

Spacer::Spacer(double minLength) : View(PrimitiveContent::view(kind::Spacer{minLength})) {}

Divider::Divider() : View(PrimitiveContent::view(kind::Divider{})) {}

}  // namespace tidewell::platform::ui
