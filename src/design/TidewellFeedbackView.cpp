#include "design/TidewellFeedbackView.h"

#include "design/TidewellColors.h"
#include "design/TidewellFonts.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

namespace {

Color feedbackColor(TidewellPillTone tone) {
    switch (tone) {
        case TidewellPillTone::active:
            return tidewellSuccess();
        case TidewellPillTone::neutral:
            return tidewellMutedForeground();
        case TidewellPillTone::warning:
            return tidewellWarningText();
        case TidewellPillTone::destructive:
            return tidewellDestructive();
    }
    return tidewellMutedForeground();
}

}  // namespace

View TidewellFeedbackView::body() const {
    const Color color = feedbackColor(tone);
    const Font subheadline = tidewellSerif(TextStyle::subheadline, FontWeight::semibold);
    std::vector<View> lines{Text(title).font(subheadline).foregroundColor(tidewellForeground()).lineLimit(1)};
    // The message is written to take two lines, but it is never cut to them: under the user's own text spacing it
    // takes more, and its last words are often what the notice promises.
    if (message && !platform::trimmingWhitespaceAndNewlines(*message).empty())
        lines.push_back(Text(*message)
                            .font(tidewellSerif(TextStyle::caption, FontWeight::regular))
                            .foregroundColor(tidewellMutedForeground())
                            .minimumScaleFactor(0.82));
    const View badge = ZStack({RoundedRectangle(6).fill(color.opacity(0.12)),
                               Image::system(systemImage).font(subheadline).foregroundColor(color)})
                           .frame(Frame::fixed(30, 30));
    return HStack({badge, VStack(std::move(lines), HorizontalAlignment::leading, 4), Spacer(0)},
                  VerticalAlignment::center, 12)
        .padding(EdgeInsets::horizontal(14))
        .padding(EdgeInsets::vertical(12))
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(420))
        .background(Material::regular)
        // A page blurs nothing behind a view under a shadow: the card's colour keeps what lies behind from showing.
        .background(tidewellCardColor())
        .clipShape(RoundedRectangle(12))
        .overlay(RoundedRectangle(12).stroke(color.opacity(0.18), {1}))
        .shadow(tidewellForeground().opacity(0.12), 18, 0, 10);
}

}  // namespace tidewell
