/*
 * Picks a routine card's eight colours by matching its title. The colours come in field order:
 * surface, foreground, muted foreground, status, pill and button backgrounds, border and status
 * dot. Titles are tested in turn and the first match returns.
 */
#include "design/TidewellRoutineCardTheme.h"

#include "design/TidewellColors.h"

namespace tidewell {

using platform::ui::Color;

TidewellRoutineCardTheme TidewellRoutineCardTheme::forRoutineTitle(const std::string& title) {
    if (title == "Rest Routine") {
        return {tidewellChart4(),
                tidewellForeground(),
                tidewellForeground().opacity(0.75),
                tidewellBackground().opacity(0.72),
                tidewellBackground().opacity(0.62),
                tidewellBackground().opacity(0.72),
                tidewellForeground().opacity(0.1),
                tidewellSuccess()};
    }
    // On the chart 5 fill, the success-foreground ink is used for the text, the translucent fills,
    // the border and the status dot alike.
    if (title == "Workday Routine") {
        const Color& ink = tidewellSuccessForeground();
        return {tidewellChart5(),  ink, ink.opacity(0.85), ink.opacity(0.16), ink.opacity(0.16), ink.opacity(0.18),
                ink.opacity(0.16), ink};
    }
    // White ink over chart 3 works the same way, with white also serving as the status dot.
    if (title == "Permanent Routine") {
        const Color white = Color::white();
        return {tidewellChart3(),    white,
                white.opacity(0.85), white.opacity(0.16),
                white.opacity(0.16), white.opacity(0.18),
                white.opacity(0.16), white};
    }
    // Deep Work sets translucent background fills on the accent surface and keeps the success
    // colour for its dot.
    if (title == "Deep Work") {
        return {tidewellAccent(),
                tidewellSecondaryForeground(),
                tidewellSecondaryForeground().opacity(0.8),
                tidewellBackground().opacity(0.58),
                tidewellBackground().opacity(0.62),
                tidewellBackground().opacity(0.72),
                tidewellSecondaryForeground().opacity(0.12),
                tidewellSuccess()};
    }
    // Every other title gets the card colour with the standard muted, secondary and border roles
    // and the success dot.
    return {tidewellCardColor(), tidewellForeground(), tidewellMutedForeground(), tidewellMuted(),
            tidewellMuted(),     tidewellSecondary(),  tidewellBorder(),          tidewellSuccess()};
}

}  // namespace tidewell
