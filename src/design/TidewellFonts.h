#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/FontRegistry.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace tidewell {

// The seven faces the app ships, in registration order; each file is named
// after its face, with the extension "ttf".
inline constexpr std::array<std::string_view, 7> tidewellFontFaces{
    "Lato-Regular",       "Lato-Bold",           "Merriweather-Regular", "Merriweather-Bold",
    "RobotoMono-Regular", "RobotoMono-SemiBold", "RobotoMono-Bold",
};

// Registers the app's fonts once: the first call looks for each face's file in
// the resources' "Fonts" folder, then at the top of the resources, and
// registers what it finds; a missing or refused file is skipped. Later calls
// do nothing, even when the first found no file.
class TidewellFontRegistration final {
public:
    TidewellFontRegistration(std::filesystem::path resources, platform::ui::FontRegistry& registry)
        : resources_(std::move(resources)),
          registry_(registry) {}

    void registerFonts();

private:
    std::filesystem::path resources_;
    platform::ui::FontRegistry& registry_;
    bool registered_ = false;
};

// The app's own registration, over its resources and the process's font registry.
void registerTidewellFonts();

// The heading font: Lato, regular or bold by weight, scaling with the title style.
platform::ui::Font tidewellHeading(double size, platform::ui::FontWeight weight);
// The body font: Merriweather at the platform style's base size.
platform::ui::Font tidewellSerif(platform::ui::TextStyle style, platform::ui::FontWeight weight);
// The monospaced font: Roboto Mono at the platform style's base size.
platform::ui::Font tidewellMono(platform::ui::TextStyle style, platform::ui::FontWeight weight);
// The monospaced font at a free size, always scaling with the large title style.
platform::ui::Font tidewellMonoSized(double size, platform::ui::FontWeight weight);

}  // namespace tidewell
