/*
 * Draws one routine card for the routines list, with colours from a theme derived from the
 * routine's title. Title and schedule sit beside a pencil badge, and an "On" pill is added below
 * them only while the routine is currently active. The card is wrapped in a single button that
 * calls onEdit, and the active state is also reported to assistive technology through the button's
 * accessibility value.
 */
#include "routines/RoutineRow.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellRoutineCardTheme.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "routines/RoutineViewParts.h"

namespace tidewell {

using namespace platform::ui;

View RoutineRow::body() const {
    // The theme depends only on the title, so two routines with the same title get the same
    // colours.
    const TidewellRoutineCardTheme theme = TidewellRoutineCardTheme::forRoutineTitle(routine.title);

    // An unbounded maximum width lets this column take all the spare width, which pushes the edit
    // badge to the trailing edge of the row.
    const View titles =
        VStack({Text(routine.title)
                    .font(tidewellHeading(23, FontWeight::bold))
                    .foregroundColor(theme.foreground)
                    .lineLimit(2)
                    .minimumScaleFactor(0.82)
                    .fixedSize(false, true),
                tidewellStyledText(routine.scheduleLabel, TidewellTextStyle::caption, theme.mutedForeground)
                    .lineLimit(1)
                    .minimumScaleFactor(0.72)},
               HorizontalAlignment::leading, 6)
            .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
    const View editBadge = Image::system("pencil")
                               .font(tidewellSerif(TextStyle::caption, FontWeight::bold))
                               .foregroundColor(theme.foreground)
                               .frame(Frame::fixed(30, 30))
                               .background(Circle().fill(theme.buttonBackground));

    std::vector<View> column{HStack({titles, editBadge}, VerticalAlignment::top, 12)};
    // The pill is hidden from accessibility because the row's accessibility value reports the same
    // state.
    if (isCurrentlyActive)
        column.push_back(routineStatusPill(Circle().fill(theme.statusDot),
                                           tidewellStyledText("On", TidewellTextStyle::caption, theme.foreground))
                             .background(Capsule().fill(theme.statusBackground))
                             .overlay(Capsule().stroke(theme.border, {1}))
                             // Read as the row's state, not as part of its name.
                             .accessibilityHidden(true));

    const View card =
        VStack(std::move(column), HorizontalAlignment::leading, 10)
            .padding(15)
            .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity).withMinHeight(112))
            .background(RoundedRectangle(14).fill(theme.surface).shadow(Color::black().opacity(0.06), 8, 0, 2))
            // Thick enough to tell the running routine from the others under forced colours, which keep only outlines,
            // and inset, so that it lies no further outside the card than a hairline does.
            .overlay(isCurrentlyActive ? RoundedRectangle(14).inset(1).stroke(tidewellPrimary(), {3})
                                       : RoundedRectangle(14).stroke(theme.border, {1}));
    // The plain style keeps the card's own background and outline instead of the default button
    // look.
    const View row = Button(card, onEdit).buttonStyle(plainButtonStyle()).help("Edit " + routine.title);
    // Inactive rows get no accessibility value at all, rather than an "Off" value.
    return isCurrentlyActive ? row.accessibilityValue("On") : row;
}

}  // namespace tidewell
