/*
 * Each text view becomes a primitive node holding its string, its title and symbol name, or its
 * image source.
 */
#include "platform/ui/Text.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

Text::Text(std::string text) : View(PrimitiveContent::view(kind::Text{std::move(text)})) {}

Label::Label(std::string title, std::string systemImage)
    : View(PrimitiveContent::view(kind::Label{std::move(title), std::move(systemImage)})) {}

// Exactly one of the two image sources is set and the other stays empty; Image::file below does
// the reverse.
Image Image::system(std::string name) {
    return Image(PrimitiveContent::view(kind::Image{.systemName = std::move(name), .file = {}}));
}

Image Image::file(std::filesystem::path file) {
    return Image(PrimitiveContent::view(kind::Image{.systemName = {}, .file = std::move(file)}));
}

}  // namespace tidewell::platform::ui
