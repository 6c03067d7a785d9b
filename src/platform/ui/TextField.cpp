/*
 * Makes a text field a primitive node holding its placeholder and the binding it reads and writes.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

TextField::TextField(std::string placeholder, Binding<std::string> text)
    : View(PrimitiveContent::view(kind::TextField{std::move(placeholder), std::move(text)})) {}

}  // namespace tidewell::platform::ui
