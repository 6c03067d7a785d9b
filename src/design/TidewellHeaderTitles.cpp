/*
 * Builds the title column shared by the headers as a leading-aligned vertical stack, with the
 * caller's spacing between the title and the subtitle.
 */
#include "design/TidewellHeaderTitles.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View tidewellHeaderTitles(const std::string& title, const std::optional<std::string>& subtitle, double spacing) {
    // The header trait lets a screen reader move from one section title to the next.
    std::vector<View> lines{Text(title)
                                .modifier(tidewellText(TidewellTextStyle::sectionTitle))
                                .foregroundColor(tidewellForeground())
                                .accessibilityAddTraits({AccessibilityTrait::isHeader})};
    // With no subtitle the stack holds the title alone.
    if (subtitle)
        lines.push_back(Text(*subtitle)
                            .modifier(tidewellText(TidewellTextStyle::caption))
                            .foregroundColor(tidewellMutedForeground())
                            .fixedSize(false, true));
    return VStack(std::move(lines), HorizontalAlignment::leading, spacing);
}

}  // namespace tidewell
