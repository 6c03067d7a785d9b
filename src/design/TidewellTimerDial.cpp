/*
 * Builds the timer dial: a circular progress ring with the clock and a detail line stacked at its
 * centre, in a fixed square of `size`. The ring's stroke and the clock's font size come from
 * `size` and `compact`. The tone supplies the colours, unless `foregroundColor` replaces those of
 * both texts. Assistive technology reads the whole dial as one element whose label joins detail,
 * time and whole percent.
 */
#include "design/TidewellTimerDial.h"

#include "design/TidewellCircularProgress.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

// `compact` wins over any size. Otherwise the threshold is 300, so a 292-point dial gets 12 and a
// 300-point one gets 14.
double TidewellTimerDial::strokeWidth() const {
    if (compact) return 10;
    return size >= 300 ? 14 : 12;
}

// Uses the same 300-point threshold as `strokeWidth`: a 292-point dial gets 48, and any compact
// dial gets 36.
double TidewellTimerDial::clockFontSize() const {
    if (compact) return 36;
    return size >= 300 ? 60 : 48;
}

// The text stack is padded by stroke + 10 on each side so it clears the ring; with a stroke of 12
// that is 22 points. The label reads detail, time and percent, so a value of 58.9 is spoken as 58,
// through `tidewellWholePercent`.
View TidewellTimerDial::body() const {
    const double stroke = strokeWidth();
    // The colours are chosen by `tone` alone; `foregroundColor` only overrides them where each
    // text is coloured below.
    const TidewellTimerDialToneStyle colors = style(tone);
    // A font set on the text itself wins over the style's, which still brings its tracking of 0.
    const View clock = Text(time)
                           .font(tidewellMonoSized(clockFontSize(), FontWeight::semibold))
                           .modifier(tidewellText(TidewellTextStyle::timer))
                           .foregroundColor(foregroundColor.value_or(colors.timeText))
                           .monospacedDigit()
                           .minimumScaleFactor(0.75)
                           .lineLimit(1);
    // As with the clock, the footnote serif font set here replaces the caption style's own font.
    // It allows up to two centred lines.
    const View detailLine = Text(detail)
                                .font(tidewellSerif(TextStyle::footnote, FontWeight::regular))
                                .modifier(tidewellText(TidewellTextStyle::caption))
                                .foregroundColor(foregroundColor.value_or(colors.detailText))
                                .multilineTextAlignment(TextAlignment::center)
                                .lineLimit(2);
    // The dial is read as one progress bar; its ring says nothing of its own.
    return ZStack({View(TidewellCircularProgress{value, tone, size, stroke}).accessibilityHidden(true),
                   VStack({clock, detailLine}, HorizontalAlignment::center, 8)
                       .padding(EdgeInsets::horizontal(stroke + 10))
                       .multilineTextAlignment(TextAlignment::center)})
        .frame(Frame::fixed(size, size))
        .accessibilityElement(AccessibilityChildBehavior::combine)
        .accessibilityLabel(detail + ", " + time + ", " + std::to_string(tidewellWholePercent(value)) + " percent")
        .accessibilityProgress(tidewellWholePercent(value));
}

}  // namespace tidewell
