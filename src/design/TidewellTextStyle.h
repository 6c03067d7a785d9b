#pragma once

#include "platform/ui/Font.h"

#include <array>
#include <string_view>

namespace tidewell {

// The named text styles, in declaration order.
enum class TidewellTextStyle {
    appTitle,
    breakTakeoverTitle,
    sectionTitle,
    cardTitle,
    rowTitle,
    body,
    caption,
    meta,
    tab,
    button,
    timer
};

inline constexpr std::array<TidewellTextStyle, 11> allTidewellTextStyles{
    TidewellTextStyle::appTitle,     TidewellTextStyle::breakTakeoverTitle,
    TidewellTextStyle::sectionTitle, TidewellTextStyle::cardTitle,
    TidewellTextStyle::rowTitle,     TidewellTextStyle::body,
    TidewellTextStyle::caption,      TidewellTextStyle::meta,
    TidewellTextStyle::tab,          TidewellTextStyle::button,
    TidewellTextStyle::timer,
};

// The readable name, such as "Break takeover title".
std::string_view displayName(TidewellTextStyle style);
// The face, size and weight the style's font uses, such as "RobotoMono-Bold 42 bold".
std::string_view fontDescription(TidewellTextStyle style);
// The style's font, built anew on each call.
platform::ui::Font font(TidewellTextStyle style);

}  // namespace tidewell
