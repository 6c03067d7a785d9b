/*
 * Makes a toggle a primitive node holding its binding, with the label as its only child.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

Toggle::Toggle(View label, Binding<bool> isOn)
    : View(PrimitiveContent::view(kind::Toggle{std::move(isOn)}, {std::move(label)})) {}

}  // namespace tidewell::platform::ui
