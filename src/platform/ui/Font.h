#pragma once

#include <optional>
#include <string>

namespace tidewell::platform::ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// The platform's text styles, relative to which fonts scale when the user
// changes the text size.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2
};

// The point size a text style has at the default text size.
double baseSize(TextStyle style);
// The CSS weight number of a font weight (400 for regular).
int cssWeight(FontWeight weight);

enum class FontDesign { standard, monospaced, rounded, serif };

// A font value: either the system font at a size and weight, or a custom face
// asked for by its face name, at a size that scales with a text style.
struct Font {
    std::string faceName;  // empty for the system font
    double size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    std::optional<TextStyle> relativeTo;

    static Font system(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard);
    static Font system(TextStyle style, FontWeight weight = FontWeight::regular);
    // `design` names the generic family the face belongs to, drawn while the face's file loads or where it has none.
    static Font custom(std::string faceName, double size, TextStyle relativeTo,
                       FontDesign design = FontDesign::standard);

    bool isCustom() const { return !faceName.empty(); }
    bool operator==(const Font&) const = default;
};

}  // namespace tidewell::platform::ui
