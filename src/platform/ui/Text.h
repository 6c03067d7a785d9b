#pragma once

#include "platform/ui/View.h"

#include <filesystem>
#include <string>

namespace tidewell::platform::ui {

// Text shown verbatim, without localisation lookup.
struct Text : View {
    explicit Text(std::string text);
};

// The platform's standard label: a symbol image before a title.
struct Label : View {
    Label(std::string title, std::string systemImage);
};

// A system symbol image, drawn from the app's own icon set at the font's
// size; or an image file (PNG, JPEG or SVG), scaled to fit its frame.
struct Image : View {
    static Image system(std::string name);
    static Image file(std::filesystem::path file);

private:
    explicit Image(View view) : View(std::move(view)) {}
};

}  // namespace tidewell::platform::ui
