/*
 * Draws one text style as a row: the style's display name over its font description on the left,
 * and a sample on the right. The name and the sample are both set in the style itself.
 */
#include "app/board/TypographySampleRow.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <string>

namespace tidewell::app {

using namespace platform::ui;

// Tabs, the timer and buttons get words of their own kind, and every other style falls back to the
// shared sample word.
std::string_view TypographySampleRow::sampleText(TidewellTextStyle style) {
    switch (style) {
        case TidewellTextStyle::tab:
            return "Focus";
        case TidewellTextStyle::timer:
            return "25:00";
        case TidewellTextStyle::button:
            return "Start";
        default:
            return "Tidewell";
    }
}

View TypographySampleRow::body() const {
    // The timer style draws both the name and the sample in the primary text colour. Other styles
    // draw the name in the foreground colour and the sample muted.
    const bool isTimer = style == TidewellTextStyle::timer;
    // Monospaced digits keep samples such as "25:00" at a steady width.
    const auto inOwnStyle = [this](std::string_view text, const Color& color) {
        return Text(std::string(text)).modifier(tidewellText(style)).monospacedDigit().foregroundColor(color);
    };
    // Aligning on the first text baseline lines up texts of different sizes along their lettering.
    return HStack(
               {VStack({inOwnStyle(displayName(style), isTimer ? tidewellPrimaryText() : tidewellForeground()),
                        tidewellStyledText(std::string(fontDescription(style)), TidewellTextStyle::meta,
                                           tidewellMutedForeground())},
                       HorizontalAlignment::leading, 2),
                Spacer(), inOwnStyle(sampleText(style), isTimer ? tidewellPrimaryText() : tidewellMutedForeground())},
               VerticalAlignment::firstTextBaseline, 12)
        .padding(EdgeInsets::vertical(2));
}

}  // namespace tidewell::app
