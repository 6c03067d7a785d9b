/*
 * Draws the pill as a single-line label on a capsule, taking the text and capsule colours from its
 * tone.
 */
#include "design/TidewellPill.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

namespace {

// The pair of colours a tone sets: one for the label, one for the capsule fill.
struct PillColors {
    Color text;
    Color capsule;
};

// Active, warning and destructive fill the capsule with their own colour at 12, 14 and 12 percent
// opacity; neutral puts the foreground on the muted fill.
PillColors pillColors(TidewellPillTone tone) {
    switch (tone) {
        case TidewellPillTone::active:
            return {tidewellSuccess(), tidewellSuccess().opacity(0.12)};
        case TidewellPillTone::neutral:
            return {tidewellForeground(), tidewellMuted()};
        case TidewellPillTone::warning:
            return {tidewellWarningText(), tidewellWarningText().opacity(0.14)};
        case TidewellPillTone::destructive:
            return {tidewellDestructive(), tidewellDestructive().opacity(0.12)};
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer, and
    // gives the same colours as neutral.
    return {tidewellForeground(), tidewellMuted()};
}

}  // namespace

View TidewellPill::body() const {
    const PillColors colors = pillColors(tone);
    return Label(label, systemImage)
        .modifier(tidewellText(TidewellTextStyle::caption))
        .lineLimit(1)
        .foregroundColor(colors.text)
        .padding(EdgeInsets::horizontal(8))
        .padding(EdgeInsets::vertical(3))
        .background(Capsule().fill(colors.capsule));
}

}  // namespace tidewell
