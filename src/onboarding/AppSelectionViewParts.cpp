/*
 * Builds the small pieces that the app selection, editor and onboarding views put together into
 * rows and lists. Each piece is drawn with the design's text styles and colours, so it looks the
 * same on every screen.
 */
#include "onboarding/AppSelectionViewParts.h"

#include "design/TidewellDesign.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View emptyListMessage(std::string text) {
    return tidewellStyledText(std::move(text), TidewellTextStyle::caption, tidewellMutedForeground())
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
        .padding(12)
        .background(RoundedRectangle(12).fill(tidewellBackground()))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

View appIcon(const std::optional<std::filesystem::path>& iconFile, double side, double cornerRadius) {
    // Without an icon file, the grid symbol in the muted colour takes the icon's place.
    const View image = iconFile ? View(Image::file(*iconFile))
                                : View(Image::system("square.grid.2x2").foregroundColor(tidewellMutedForeground()));
    return image.frame(Frame::fixed(side, side)).clipShape(RoundedRectangle(cornerRadius)).accessibilityHidden(true);
}

std::vector<View> appRowTexts(View name, std::optional<std::string> enforcementNote, const Color& color,
                              std::optional<std::string> identifier) {
    // The name always comes first. The identifier is held to one line and the note to two, so the
    // details cannot stretch a row indefinitely.
    std::vector<View> details{std::move(name)};
    if (identifier)
        details.push_back(tidewellStyledText(std::move(*identifier), TidewellTextStyle::meta, color).lineLimit(1));
    if (enforcementNote)
        details.push_back(tidewellStyledText(std::move(*enforcementNote), TidewellTextStyle::meta, color).lineLimit(2));
    return details;
}

View describedByNote(View control, const std::optional<std::string>& enforcementNote) {
    // Without a note, the control comes back unchanged and carries no hint.
    return enforcementNote ? control.accessibilityHint(*enforcementNote) : control;
}

View changeErrorLine(std::string text) {
    // The text is selectable, so the failure can be copied.
    return tidewellStyledText(std::move(text), TidewellTextStyle::meta, tidewellDestructive()).textSelection(true);
}

}  // namespace tidewell
