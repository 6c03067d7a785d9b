/*
 * Registers the app's bundled font faces once per process and builds the app's Font values from
 * those faces. registerTidewellFonts keeps one static registration bound to the build-time
 * resources folder and the shared font registry. The four font builders only name a face: each
 * maps a weight to one of the seven faces and picks a size and the text style the font scales
 * with.
 */
#include "design/TidewellFonts.h"

#include <string>

#ifndef TIDEWELL_RESOURCES_DIRECTORY
#error "TIDEWELL_RESOURCES_DIRECTORY names the folder of the app's resources"
#endif

namespace tidewell {

using platform::ui::Font;
using platform::ui::FontDesign;
using platform::ui::FontWeight;
using platform::ui::TextStyle;

void TidewellFontRegistration::registerFonts() {
    // Set before any file is looked at, so a later call does nothing whatever this one finds.
    if (registered_) return;
    registered_ = true;
    for (const auto face : tidewellFontFaces) {
        const std::string fileName = std::string(face) + ".ttf";
        // The error_code overload of exists does not throw; on an error it reports false, so an
        // unreadable path counts as a missing file.
        std::error_code error;
        auto file = resources_ / "Fonts" / fileName;
        // The top of the resources is tried only when the Fonts folder has no copy of the face.
        if (!std::filesystem::exists(file, error)) file = resources_ / fileName;
        if (!std::filesystem::exists(file, error)) continue;
        // A refused file (not a font, or a face already registered) is ignored.
        registry_.registerFontFile(file);
    }
}

void registerTidewellFonts() {
    // The function-local static is built on the first call, so the folder and registry are bound
    // once and every later call reuses the same registered_ flag.
    static TidewellFontRegistration registration(TIDEWELL_RESOURCES_DIRECTORY, platform::ui::FontRegistry::shared());
    registration.registerFonts();
}

namespace {

// Regular maps to Regular, semibold and medium map to SemiBold, and every other weight maps to
// Bold.
std::string monoFace(FontWeight weight) {
    if (weight == FontWeight::regular) return "RobotoMono-Regular";
    if (weight == FontWeight::semibold || weight == FontWeight::medium) return "RobotoMono-SemiBold";
    return "RobotoMono-Bold";
}

}  // namespace

Font tidewellHeading(double size, FontWeight weight) {
    // Any weight other than regular picks the bold face, so medium and semibold both come out as
    // Lato-Bold.
    return Font::custom(weight == FontWeight::regular ? "Lato-Regular" : "Lato-Bold", size, TextStyle::title);
}

Font tidewellSerif(TextStyle style, FontWeight weight) {
    // The style sets both the starting size, through baseSize, and the style the font scales with.
    return Font::custom(weight == FontWeight::regular ? "Merriweather-Regular" : "Merriweather-Bold",
                        platform::ui::baseSize(style), style, FontDesign::serif);
}

Font tidewellMono(TextStyle style, FontWeight weight) {
    return Font::custom(monoFace(weight), platform::ui::baseSize(style), style, FontDesign::monospaced);
}

Font tidewellMonoSized(double size, FontWeight weight) {
    // The scaling style is fixed to large title whatever size is asked for.
    return Font::custom(monoFace(weight), size, TextStyle::largeTitle, FontDesign::monospaced);
}

}  // namespace tidewell
