#include "platform/ui/Text.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

Text::Text(std::string text)
    : View(PrimitiveContent::view(NodeKind::text, [&](Node& node) { node.text = std::move(text); })) {}

Label::Label(std::string title, std::string systemImage)
    : View(PrimitiveContent::view(NodeKind::label, [&](Node& node) {
          node.text = std::move(title);
          node.systemImage = std::move(systemImage);
      })) {}

Image Image::system(std::string name) {
    return Image(PrimitiveContent::view(NodeKind::image, [&](Node& node) { node.systemImage = std::move(name); }));
}

}  // namespace tidewell::platform::ui
