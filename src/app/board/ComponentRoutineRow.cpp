/*
 * Lays out one routine card. A top row holds the status pill and, pushed right by a spacer, the
 * edit badge. The title, the detail and a capsule summary sit below, all coloured from the theme
 * chosen by the title.
 */
#include "app/board/ComponentRoutineRow.h"

#include "design/TidewellDesign.h"
#include "design/TidewellFonts.h"
#include "design/TidewellRoutineCardTheme.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

// Shared by the status pill and the summary capsule, so both capsules have the same inner padding.
constexpr EdgeInsets capsuleInsets{5, 10, 5, 10};

}  // namespace

View ComponentRoutineRow::body() const {
    // The theme depends only on the title, so two cards with the same title share colours, and a
    // new title can change them.
    const auto theme = TidewellRoutineCardTheme::forRoutineTitle(title);
    // The dot keeps the theme's colour either way; only the word tells on from off.
    const View statusPill = HStack({Circle().fill(theme.statusDot).frame(Frame::fixed(7, 7)),
                                    Text(isActive ? "On" : "Off").modifier(tidewellText(TidewellTextStyle::caption))},
                                   VerticalAlignment::center, 6)
                                .foregroundColor(theme.foreground)
                                .padding(capsuleInsets)
                                .background(Capsule().fill(theme.statusBackground));
    // A Label, not a Button, so it takes no presses; it stays at least 34 points tall.
    const View editBadge = Label("Edit", "pencil")
                               .modifier(tidewellText(TidewellTextStyle::button))
                               .foregroundColor(theme.foreground)
                               .padding(EdgeInsets::horizontal(12))
                               .frame(Frame::flexible().withMinHeight(34))
                               .background(RoundedRectangle(6).fill(theme.buttonBackground));
    // The title wraps to at most two lines and the summary stays on one, which keeps long texts
    // from stretching the card much past its minimum height.
    const View texts = VStack(
        {Text(title).font(tidewellHeading(26, FontWeight::semibold)).foregroundColor(theme.foreground).lineLimit(2),
         tidewellStyledText(detail, TidewellTextStyle::body, theme.mutedForeground),
         tidewellStyledText(summary, TidewellTextStyle::meta, theme.foreground)
             .lineLimit(1)
             .padding(capsuleInsets)
             .background(Capsule().fill(theme.pillBackground))},
        HorizontalAlignment::leading, 8);
    // The card fills the available width, stays at least 190 points tall, and draws a 1-point
    // border over its rounded fill.
    return VStack({HStack({statusPill, Spacer(), editBadge}, VerticalAlignment::top, 12), texts},
                  HorizontalAlignment::leading, 16)
        .padding(20)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity).withMinHeight(190))
        .background(RoundedRectangle(12).fill(theme.surface))
        .overlay(RoundedRectangle(12).stroke(theme.border, {1}));
}

}  // namespace tidewell::app
