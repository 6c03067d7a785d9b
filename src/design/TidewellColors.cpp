#include "design/TidewellColors.h"

#include "design/TidewellSemanticColorToken.h"

#include <string>

namespace tidewell {

using platform::ui::Color;
using platform::ui::ColorScheme;
using platform::ui::Rgba;

Color tidewellColor(TidewellColorRole role) {
    const TidewellSemanticColorToken& token = TidewellSemanticColorToken::of(role);
    return Color::dynamic("Tidewell." + token.id, [token](ColorScheme scheme) {
        const TidewellRGB& rgb = scheme == ColorScheme::dark ? token.darkRGB : token.lightRGB;
        return Rgba{rgb.red, rgb.green, rgb.blue, 1.0};
    });
}

namespace {

// One colour per role, made on first use and kept for the life of the process.
template <TidewellColorRole role>
const Color& sharedColor() {
    static const Color color = tidewellColor(role);
    return color;
}

}  // namespace

const Color& tidewellBackground() {
    return sharedColor<TidewellColorRole::background>();
}
const Color& tidewellForeground() {
    return sharedColor<TidewellColorRole::foreground>();
}
const Color& tidewellCardColor() {
    return sharedColor<TidewellColorRole::card>();
}
const Color& tidewellPopover() {
    return sharedColor<TidewellColorRole::popover>();
}
const Color& tidewellPrimary() {
    return sharedColor<TidewellColorRole::primary>();
}
const Color& tidewellPrimaryForeground() {
    return sharedColor<TidewellColorRole::primaryForeground>();
}
const Color& tidewellSecondary() {
    return sharedColor<TidewellColorRole::secondary>();
}
const Color& tidewellSecondaryForeground() {
    return sharedColor<TidewellColorRole::secondaryForeground>();
}
const Color& tidewellMuted() {
    return sharedColor<TidewellColorRole::muted>();
}
const Color& tidewellMutedForeground() {
    return sharedColor<TidewellColorRole::mutedForeground>();
}
const Color& tidewellAccent() {
    return sharedColor<TidewellColorRole::accent>();
}
const Color& tidewellDestructive() {
    return sharedColor<TidewellColorRole::destructive>();
}
const Color& tidewellWarning() {
    return sharedColor<TidewellColorRole::warning>();
}
const Color& tidewellSuccess() {
    return sharedColor<TidewellColorRole::success>();
}
const Color& tidewellSuccessForeground() {
    return sharedColor<TidewellColorRole::successForeground>();
}
const Color& tidewellChart3() {
    return sharedColor<TidewellColorRole::chart3>();
}
const Color& tidewellChart4() {
    return sharedColor<TidewellColorRole::chart4>();
}
const Color& tidewellChart5() {
    return sharedColor<TidewellColorRole::chart5>();
}
const Color& tidewellBorder() {
    return sharedColor<TidewellColorRole::border>();
}

const Color& tidewellWarningText() {
    // One amber cannot read at 4.5:1 on both the white and the dark background: darker in light, lighter in dark.
    static const Color color = Color::dynamic("Tidewell.warningText", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.8957, 0.638, 0.2232, 1.0} : Rgba{0.5673, 0.3415, 0.0, 1.0};
    });
    return color;
}

const Color& tidewellPrimaryText() {
    // The primary fill would read at 2.6:1 as text on the dark background; the lighter tone reads at 7.2:1.
    static const Color color = Color::dynamic("Tidewell.primaryText", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.8406, 0.5734, 0.8364, 1.0} : Rgba{0.3791, 0.1082, 0.4117, 1.0};
    });
    return color;
}

const Color& tidewellPrimarySymbol() {
    // In dark the primary text tone is too pale for its white mark (2.3:1) and the primary fill too deep on the
    // window (2.6:1): the web theme's dark primary, oklch(0.58 0.14 327.21), holds the mark at 4.5:1 and reads at
    // 3.7:1 on the window and 3.4:1 on a card.
    static const Color color = Color::dynamic("Tidewell.primarySymbol", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.646, 0.3487, 0.6459, 1.0} : tidewellPrimary().resolve(scheme);
    });
    return color;
}

}  // namespace tidewell
