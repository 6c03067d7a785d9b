/*
 * Maps each named text style to three parallel things: a readable name, a text description of its
 * face, size and weight, and the font itself built through the Tidewell font helpers. The three
 * switches are kept in step by hand, so adding a style means adding a case to each, and changing a
 * font means updating its description too. Each function also has a fallback after its switch for
 * a value outside the enumeration.
 */
#include "design/TidewellTextStyle.h"

#include "design/TidewellFonts.h"

namespace tidewell {

using platform::ui::FontWeight;
using platform::ui::TextStyle;

// Every enumerator has its own case; only a value outside the enumeration reaches the empty
// fallback below.
std::string_view displayName(TidewellTextStyle style) {
    switch (style) {
        case TidewellTextStyle::appTitle:
            return "App title";
        case TidewellTextStyle::breakTakeoverTitle:
            return "Break takeover title";
        case TidewellTextStyle::sectionTitle:
            return "Section title";
        case TidewellTextStyle::cardTitle:
            return "Card title";
        case TidewellTextStyle::rowTitle:
            return "Row title";
        case TidewellTextStyle::body:
            return "Body";
        case TidewellTextStyle::caption:
            return "Caption";
        case TidewellTextStyle::meta:
            return "Meta";
        case TidewellTextStyle::tab:
            return "Tab";
        case TidewellTextStyle::button:
            return "Button";
        case TidewellTextStyle::timer:
            return "Timer";
    }
    // Reached only by a value that matches no enumerator.
    return {};
}

// The numbers here are written out, not read from `font`. For the serif and mono styles that
// `font` builds from a platform text style rather than a fixed size, the 17, 15 and 11 must be
// changed by hand if that mapping changes.
std::string_view fontDescription(TidewellTextStyle style) {
    switch (style) {
        case TidewellTextStyle::appTitle:
            return "Lato-Bold 20 semibold";
        case TidewellTextStyle::breakTakeoverTitle:
            return "Lato-Bold 48 semibold";
        case TidewellTextStyle::sectionTitle:
            return "Lato-Bold 22 semibold";
        case TidewellTextStyle::cardTitle:
            return "Merriweather-Bold 17 semibold";
        case TidewellTextStyle::rowTitle:
            return "Merriweather-Bold 17 semibold";
        case TidewellTextStyle::body:
            return "Merriweather-Regular 17 regular";
        case TidewellTextStyle::caption:
            return "Merriweather-Regular 15 regular";
        case TidewellTextStyle::meta:
            return "RobotoMono-Regular 11 regular";
        case TidewellTextStyle::tab:
            return "Lato-Bold 15 semibold";
        case TidewellTextStyle::button:
            return "Lato-Bold 15 semibold";
        case TidewellTextStyle::timer:
            return "RobotoMono-Bold 42 bold";
    }
    // Reached only by a value that matches no enumerator.
    return {};
}

// Headings and the timer take fixed point sizes, such as 48 for the break takeover title. The
// serif and meta styles take a platform text style instead. Styles that share a font fall through
// to one return: cardTitle with rowTitle, and tab with button.
platform::ui::Font font(TidewellTextStyle style) {
    switch (style) {
        case TidewellTextStyle::appTitle:
            return tidewellHeading(20, FontWeight::semibold);
        case TidewellTextStyle::breakTakeoverTitle:
            return tidewellHeading(48, FontWeight::semibold);
        case TidewellTextStyle::sectionTitle:
            return tidewellHeading(22, FontWeight::semibold);
        case TidewellTextStyle::cardTitle:
        case TidewellTextStyle::rowTitle:
            return tidewellSerif(TextStyle::headline, FontWeight::semibold);
        case TidewellTextStyle::body:
            return tidewellSerif(TextStyle::body, FontWeight::regular);
        case TidewellTextStyle::caption:
            return tidewellSerif(TextStyle::subheadline, FontWeight::regular);
        case TidewellTextStyle::meta:
            return tidewellMono(TextStyle::caption2, FontWeight::regular);
        case TidewellTextStyle::tab:
        case TidewellTextStyle::button:
            return tidewellHeading(15, FontWeight::semibold);
        case TidewellTextStyle::timer:
            return tidewellMonoSized(42, FontWeight::bold);
    }
    // A value outside the enumeration still gets a usable font, the same as the body style.
    return tidewellSerif(TextStyle::body, FontWeight::regular);
}

}  // namespace tidewell
