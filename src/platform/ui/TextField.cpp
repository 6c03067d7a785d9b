#include "platform/ui/TextField.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

TextField::TextField(std::string placeholder, Binding<std::string> text)
    : View(PrimitiveContent::view(NodeKind::textField, [&](Node& node) {
          node.text = std::move(placeholder);
          node.control.text = std::move(text);
      })) {}

}  // namespace tidewell::platform::ui
