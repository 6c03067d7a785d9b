/*
 * Builds the Deep Work info sheet from a header row, a divider and a scrolling column of fixed
 * sections, all in a fixed 520 by 430 frame over the design background. Each entry of the constant
 * section table becomes a heading and a paragraph through the same helper, so a new section needs
 * only a new table entry. The Done button closes the sheet through the environment's dismiss
 * action.
 */
#include "focus/DeepWorkInfoSheet.h"

#include "design/TidewellDesign.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <array>

namespace tidewell {

using namespace platform::ui;

namespace {

// A heading and its paragraph; both point at the string literals in the table below, so the struct
// owns no text.
struct Section {
    const char* title;
    const char* text;
};

constexpr std::array sections{
    Section{"Starting a session",
            "Choose 30 or 60 minutes, then start focus. Tidewell blocks your selected apps and websites until you "
            "finish, stop early, or the timer ends."},
    Section{"Session lengths",
            "30m gives you 25 minutes of focus and a 5 minute break. 60m gives you 50 minutes of focus and a 10 "
            "minute break."},
    Section{"Your targets",
            "Targets are about showing up at a pace you can sustain. Completed sessions count toward your balanced "
            "deep work rhythm."},
};

// The heading carries the header trait for accessibility, the paragraph may grow vertically
// instead of truncating, and the whole section stretches to the full width, aligned to the leading
// edge.
View sectionView(const Section& section) {
    return VStack({tidewellStyledText(section.title, TidewellTextStyle::cardTitle, tidewellForeground())
                       .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                   tidewellStyledText(section.text, TidewellTextStyle::body, tidewellMutedForeground())
                       .fixedSize(false, true)},
                  HorizontalAlignment::leading, 6)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

}  // namespace

View DeepWorkInfoSheet::body(BuildContext& context) const {
    const View header =
        HStack({VStack({tidewellStyledText("Deep Work", TidewellTextStyle::sectionTitle, tidewellForeground())
                            .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                        tidewellStyledText("Uninterrupted time for work that needs your full attention.",
                                           TidewellTextStyle::caption, tidewellMutedForeground())},
                       HorizontalAlignment::leading, 4),
                Spacer(), Button("Done", context.environment().dismiss).modifier(tidewellSecondaryButton())},
               VerticalAlignment::top, 12)
            .padding(16);
    std::vector<View> sectionViews;
    // Sections appear in table order.
    for (const Section& section : sections) sectionViews.push_back(sectionView(section));
    return VStack({header, Divider(),
                   ScrollView(VStack(std::move(sectionViews), HorizontalAlignment::leading, 16).padding(16),
                              Axis::vertical, true)},
                  HorizontalAlignment::leading, 0)
        .frame(Frame::fixed(520, 430))
        .background(View(tidewellBackground()).ignoresSafeArea());
}

}  // namespace tidewell
