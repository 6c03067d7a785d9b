/*
 * Draws one colour role as a row: a bordered 34-point rounded square filled with the role's
 * colour, beside the token's CSS name and the source text for the current appearance, all on a
 * rounded background.
 */
#include "app/board/TokenSwatch.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellSemanticColorToken.h"
#include "platform/ui/Stack.h"

namespace tidewell::app {

using namespace platform::ui;

View TokenSwatch::body(BuildContext& context) const {
    const auto& token = TidewellSemanticColorToken::of(role);
    // Any colour scheme other than dark shows the light source text.
    const bool isDark = context.environment().colorScheme == ColorScheme::dark;
    // Framed last, so that a narrow column shrinks the texts and never the swatch.
    return HStack({RoundedRectangle(6)
                       .fill(tidewellColor(role))
                       .overlay(RoundedRectangle(6).stroke(tidewellBorder(), {1}))
                       .frame(Frame::fixed(34, 34)),
                   VStack({tidewellStyledText(token.cssName, TidewellTextStyle::caption, tidewellForeground()),
                           tidewellStyledText(isDark ? token.darkSource : token.lightSource, TidewellTextStyle::meta,
                                              tidewellMutedForeground())
                               .lineLimit(1)},
                          HorizontalAlignment::leading, 2)},
                  VerticalAlignment::center, 10)
        .padding(8)
        .background(RoundedRectangle(12).fill(tidewellBackground()));
}

}  // namespace tidewell::app
