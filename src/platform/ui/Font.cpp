/*
 * Maps text styles to point sizes and font weights to CSS weight numbers, and builds Font values
 * through three factories. The first gives the system font at a fixed size, the second gives the
 * system font sized from a text style, and the third gives a named custom face tied to a text
 * style. An empty faceName marks the system font.
 */
#include "platform/ui/Font.h"

#include <utility>

namespace tidewell::platform::ui {

double baseSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 34;
        case TextStyle::title:
            return 28;
        case TextStyle::title2:
            return 22;
        case TextStyle::title3:
            return 20;
        case TextStyle::headline:
            return 17;
        case TextStyle::subheadline:
            return 15;
        case TextStyle::body:
            return 17;
        case TextStyle::callout:
            return 16;
        case TextStyle::footnote:
            return 13;
        case TextStyle::caption:
            return 12;
        case TextStyle::caption2:
            return 11;
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it falls
    // back to the body size.
    return 17;
}

int cssWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight:
            return 100;
        case FontWeight::thin:
            return 200;
        case FontWeight::light:
            return 300;
        case FontWeight::regular:
            return 400;
        case FontWeight::medium:
            return 500;
        case FontWeight::semibold:
            return 600;
        case FontWeight::bold:
            return 700;
        case FontWeight::heavy:
            return 800;
        case FontWeight::black:
            return 900;
    }
    // As above, an out-of-range weight falls back to regular's 400.
    return 400;
}

// No text style is given, so relativeTo stays empty and the font is tied to no style.
Font Font::system(double size, FontWeight weight, FontDesign design) {
    return Font{.faceName = {}, .size = size, .weight = weight, .design = design, .relativeTo = std::nullopt};
}

Font Font::system(TextStyle style, FontWeight weight) {
    // Headline alone is bolder by default: headline asked at regular becomes semibold, while any
    // other weight is kept, so headline with bold stays bold.
    const FontWeight styleWeight =
        style == TextStyle::headline && weight == FontWeight::regular ? FontWeight::semibold : weight;
    return Font{.faceName = {},
                .size = baseSize(style),
                .weight = styleWeight,
                .design = FontDesign::standard,
                .relativeTo = style};
}

// The weight is fixed at regular whatever the face, and the face name is moved in rather than
// copied.
Font Font::custom(std::string faceName, double size, TextStyle relativeTo, FontDesign design) {
    return Font{.faceName = std::move(faceName),
                .size = size,
                .weight = FontWeight::regular,
                .design = design,
                .relativeTo = relativeTo};
}

}  // namespace tidewell::platform::ui
