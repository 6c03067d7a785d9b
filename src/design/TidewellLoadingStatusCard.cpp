/*
 * Lays out the waiting card as a column: a heading row with the breathing glyph beside the title
 * and message, the loading bar under it, and a row of capsule chips. The column sits in a padded
 * material panel with a rounded outline and a soft shadow. The chips appear in the caller's order.
 */
#include "design/TidewellLoadingStatusCard.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellLoadingBar.h"
#include "design/TidewellLoadingGlyph.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

namespace {

// Each chip shows one line of meta text on a secondary capsule, with 9 points of padding at the
// sides and 5 above and below; text too long for one line is cut short rather than wrapped.
View chip(const std::string& text) {
    return Text(text)
        .modifier(tidewellText(TidewellTextStyle::meta))
        .foregroundColor(tidewellSecondaryForeground())
        .lineLimit(1)
        .padding(EdgeInsets::horizontal(9))
        .padding(EdgeInsets::vertical(5))
        .background(Capsule().fill(tidewellSecondary()));
}

}  // namespace

View TidewellLoadingStatusCard::body() const {
    // The title keeps to one line and the message to two; the zero-length spacer pushes the text
    // column against the glyph at the leading side.
    const View heading = HStack({TidewellLoadingGlyph{},
                                 VStack({Text(title)
                                             .font(tidewellSerif(TextStyle::subheadline, FontWeight::semibold))
                                             .foregroundColor(tidewellForeground())
                                             .lineLimit(1),
                                         Text(message)
                                             .font(tidewellSerif(TextStyle::caption, FontWeight::regular))
                                             .foregroundColor(tidewellMutedForeground())
                                             .lineLimit(2)},
                                        HorizontalAlignment::leading, 3),
                                 Spacer(0)},
                                VerticalAlignment::center, 12);
    // Each chip's text serves as its identity in the row.
    const View chipRow = HStack(ForEach(
                                    chips, [](const std::string& text) { return text; }, chip),
                                VerticalAlignment::center, 8);
    // The clip rounds the material to a 12-point radius before the 1-point stroke is laid over the
    // same edge; the shadow is applied last, so it follows the clipped shape.
    return VStack({heading, TidewellLoadingBar{}, chipRow}, HorizontalAlignment::leading, 12)
        .padding(16)
        .background(Material::regular)
        .clipShape(RoundedRectangle(12))
        .overlay(RoundedRectangle(12).stroke(tidewellPrimaryText().opacity(0.14), {1}))
        .shadow(tidewellForeground().opacity(0.1), 16, 0, 8);
}

}  // namespace tidewell
